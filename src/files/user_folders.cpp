/*
 * Resolves per-user folders from the environment anew on each call. The XDG lookups share one
 * helper, which consults the home folder only when their variable holds no absolute path.
 */
#include "files/user_folders.h"

#include <QDir>

namespace zentile::files {

namespace {

QString baseFolder(const char *variable, const QString &underHome)
{
    // A relative value is ignored, as the XDG base directory rules say.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    const QString home = homeFolder();
    // An empty home must not be joined, or the result would be /.config at the root. cleanPath()
    // turns /home/u/ plus /.config into /home/u/.config.
    return home.isEmpty() ? QString() : QDir::cleanPath(home + underHome);
}

} // namespace

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return home;
}

QString configHome()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString dataHome()
{
    return baseFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

} // namespace zentile::files
