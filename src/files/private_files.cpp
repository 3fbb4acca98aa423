/*
 * Creates folders and replaces files with control over their permission bits, and tests those bits
 * on existing files. On Unix it makes the system calls itself, since mode, sync and rename have to
 * happen in a fixed order; elsewhere Qt does the work and modes play no part.
 */
#include "files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentile::files {

namespace {

#ifdef Q_OS_UNIX
bool writeAll(int fd, const QByteArray &bytes)
{
    // write() may take only part of the data, so each round continues after the bytes already
    // accepted.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool fail(QString *error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}
#endif

} // namespace

bool makePrivateDirectory(const QString &path)
{
#ifdef Q_OS_UNIX
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    // Parents come first: for /home/u/a/b with only /home/u present, the calls go up to /home/u,
    // then a and b are made on the way back. A slash at index 0 means the parent is the root,
    // which ends the recursion.
    if (slash > 0 && !makePrivateDirectory(absolute.left(slash)))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    // EEXIST with a folder in place means someone else created it after the check above; that
    // counts as success and its mode is left alone.
    if (::mkdir(name.constData(), S_IRWXU) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    // The umask may have taken bits from 0700; the user keeps all three.
    return ::chmod(name.constData(), S_IRWXU) == 0;
#else
    return QDir().mkpath(path);
#endif
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, int mode, QString *error)
{
#ifdef Q_OS_UNIX
    // The temporary file sits beside the target because rename() is atomic only within one
    // filesystem. mkstemp() overwrites the six X's in place.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(name.data()); // O_CREAT | O_EXCL, mode 0600
    if (fd < 0)
        return fail(error, errno);
    int code = 0;
    // Cleared so that a write() returning 0, which sets no errno, is reported as EIO and not as
    // some older error.
    errno = 0;
    if (::fchmod(fd, mode_t(mode)) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        code = errno ? errno : EIO;
    // Closes even after a failure, but the first error is the one kept.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(name.constData());
        return fail(error, code);
    }
    return true;
#else
    Q_UNUSED(mode)
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool isOpenToOthers(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    // The mask is 0077 and includes the execute bits: 0600 gives 0, while 0640 leaves 040 and
    // counts as open.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
#else
    Q_UNUSED(path)
    return false;
#endif
}

} // namespace zentile::files
