/*
 * Reads a whole file into memory under a size limit and words a failed attempt for people. On Unix
 * the checks and reads share one descriptor, which is closed on every way out; elsewhere Qt's file
 * classes yield the same statuses. The size is tested twice, first as reported and then as bytes
 * received, because the two can differ.
 */
#include "files/bounded_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentile::files {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Starts from a fresh result, so bytes read before the failure are dropped.
BoundedRead failed(BoundedRead::Status status, QString error = {})
{
    BoundedRead read;
    read.status = status;
    read.error = std::move(error);
    return read;
}

} // namespace

BoundedRead readBoundedFile(const QString &path, qint64 cap)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return failed(error == ENOENT ? BoundedRead::Status::Missing : BoundedRead::Status::Failed, systemError(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return failed(BoundedRead::Status::Failed, systemError(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(BoundedRead::Status::NotRegular);
    }
    // Must precede the reserve below, which would otherwise allocate whatever size the file
    // reports.
    if (info.st_size > cap) {
        ::close(fd);
        return failed(BoundedRead::Status::TooLarge);
    }
    BoundedRead read;
    read.bytes.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    while (read.bytes.size() <= cap) {
        // The one byte past the cap tells a full file from an oversized one. With cap 100, a
        // 100-byte file gives 100 bytes, then a request for 1 returns 0 and ends the loop; a file
        // that has grown delivers byte 101 and is refused after the loop.
        const qint64 wanted = std::min<qint64>(qint64(sizeof buffer), cap + 1 - read.bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failed(BoundedRead::Status::Failed, systemError(error));
        }
        if (n == 0)
            break;
        read.bytes.append(buffer, n);
    }
    ::close(fd);
    if (read.bytes.size() > cap)
        return failed(BoundedRead::Status::TooLarge);
    read.status = BoundedRead::Status::Ok;
    return read;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return failed(BoundedRead::Status::Missing);
    if (!info.isFile())
        return failed(BoundedRead::Status::NotRegular);
    if (info.size() > cap)
        return failed(BoundedRead::Status::TooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(BoundedRead::Status::Failed, file.errorString());
    BoundedRead read;
    read.bytes = file.read(cap + 1);
    // An empty array can mean an empty file or an error, so error() has to decide.
    if (file.error() != QFileDevice::NoError)
        return failed(BoundedRead::Status::Failed, file.errorString());
    if (read.bytes.size() > cap)
        return failed(BoundedRead::Status::TooLarge);
    read.status = BoundedRead::Status::Ok;
    return read;
#endif
}

QString describeReadFailure(const QString &path, const BoundedRead &read)
{
    switch (read.status) {
    case BoundedRead::Status::Ok:
        return {};
    case BoundedRead::Status::Missing:
        return QStringLiteral("%1 does not exist").arg(path);
    case BoundedRead::Status::NotRegular:
        return QStringLiteral("%1 is not a regular file").arg(path);
    case BoundedRead::Status::TooLarge:
        return QStringLiteral("%1 is too large").arg(path);
    case BoundedRead::Status::Failed:
        break;
    }
    // Both values go in with one arg() call, so a path that itself contains %2 is not filled with
    // the error text.
    return QStringLiteral("%1 cannot be read: %2").arg(path, read.error);
}

} // namespace zentile::files
