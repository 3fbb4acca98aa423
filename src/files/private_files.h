#pragma once

#include <QByteArray>
#include <QString>

namespace zentile::files {

// Creates the missing folders of `path`, each with mode 0700 whatever the umask, so that
// only the user may look into them. Folders that exist are left as they are. True when
// `path` is a folder afterwards.
bool makePrivateDirectory(const QString &path);

// Replaces the file at `path` with `bytes` so that at no moment may anyone but the user
// change it, nor, for mode 0600, read it: the content goes to a temporary file created with
// `mode` (applied whatever the umask), which is synced and renamed over the old one. The
// folder must exist. False on failure, with `error` (when given) saying why; the old file
// is then untouched.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, int mode, QString *error = nullptr);

// Whether group or others may read or write the file at `path` (false when it is missing).
bool isOpenToOthers(const QString &path);

} // namespace zentile::files
