#pragma once

// Things that sit where a reader expects a file: a FIFO with no writer (opening it for
// reading blocks), a device that never ends, a folder, a symlink to a device, and a sparse
// regular file one byte over a reader's cap. Used by every reader's refusal table.

#include <QFile>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentile::testing {

enum class SpecialFile { Fifo, Device, Folder, SymlinkToDevice, OverCap };

// Adds the five rows, with a column "kind" of SpecialFile.
inline void addSpecialFileRows()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::newRow("fifo") << SpecialFile::Fifo;
    QTest::newRow("device") << SpecialFile::Device;
    QTest::newRow("folder") << SpecialFile::Folder;
    QTest::newRow("symlink to a device") << SpecialFile::SymlinkToDevice;
    QTest::newRow("over the cap") << SpecialFile::OverCap;
}

// Puts `kind` at `path` (which must not exist); `cap` is the reader's limit in bytes. False
// when that failed; for a device that may be for want of the right (see canMakeDevices()).
inline bool makeSpecialFile(SpecialFile kind, const QString &path, qint64 cap)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case SpecialFile::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case SpecialFile::Device:
        // The same device as /dev/zero; needs the right to make device nodes.
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case SpecialFile::Folder:
        return ::mkdir(name.constData(), 0700) == 0;
    case SpecialFile::SymlinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case SpecialFile::OverCap: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, off_t(cap + 1)) == 0;
        return fd >= 0 && ::close(fd) == 0 && sized;
    }
    }
    return false;
}

// Whether this process may make device nodes (root, or CAP_MKNOD).
inline bool canMakeDevices()
{
    return ::geteuid() == 0;
}

// In a test function: puts `kind` at `path`, skipping the row for a device this process may
// not make, failing the test on any other failure.
#define ZENTILE_MAKE_SPECIAL_FILE(kind, path, cap)                                                  \
    do {                                                                                            \
        if ((kind) == ::zentile::testing::SpecialFile::Device && !::zentile::testing::canMakeDevices()) \
            QSKIP("device nodes need root here");                                                   \
        QVERIFY2(::zentile::testing::makeSpecialFile((kind), (path), (cap)), qPrintable(path));     \
    } while (false)

} // namespace zentile::testing

Q_DECLARE_METATYPE(zentile::testing::SpecialFile)
