#pragma once

#include <QByteArray>
#include <QString>

namespace zentile::files {

// What came of reading a file with readBoundedFile().
struct BoundedRead
{
    enum class Status {
        Ok,         // `bytes` holds the whole file
        Missing,    // nothing at the path
        NotRegular, // a FIFO, device, socket or directory (also through a symlink)
        TooLarge,   // more than the cap; nothing was kept
        Failed,     // could not be opened or read; `error` says why
    };

    Status status = Status::Failed;
    QByteArray bytes;
    QString error; // the system's words for a failure to open or read

    bool ok() const { return status == Status::Ok; }
};

// Reads the file at `path` when it is a regular file of at most `cap` bytes. The file is
// opened without blocking (a FIFO with no writer would otherwise hang the caller for good)
// and checked on the open descriptor, so a path swapped for a special file between a check
// and the read is refused as well. At most `cap` + 1 bytes are ever read, so a file that
// grows while it is read, or a /proc file that claims size 0, cannot exhaust memory.
// Symlinks are followed; what they end at must be a regular file.
BoundedRead readBoundedFile(const QString &path, qint64 cap);

// A sentence for people on why `read` failed for `path` ("… is not a regular file"). Empty
// for Status::Ok. English; screens that translate compose their own text from the status.
QString describeReadFailure(const QString &path, const BoundedRead &read);

} // namespace zentile::files
