#include "ui/desktop/autostart_entry.h"

#include "files/private_files.h"
#include "state/app_settings.h"
#include "ui/desktop/app_identity.h"

#include <QFile>
#include <QFileInfo>

namespace zentile::ui {

AutostartEntry::AutostartEntry(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString AutostartEntry::defaultFilePath()
{
    const QString configHome = state::AppSettings::configHome();
    if (configHome.isEmpty())
        return {};
    return configHome + QStringLiteral("/autostart/") + QLatin1String(kAppId) + QStringLiteral(".desktop");
}

QByteArray AutostartEntry::contents()
{
    // TryExec: once the studio is removed, the session skips the entry instead of failing
    // to start it at every login.
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Zentile Studio\n"
                             "GenericName=Phone Input Studio\n"
                             "GenericName[de]=Handy-Eingabestudio\n"
                             "Comment=Use your phone as keyboard, mouse and control deck\n"
                             "Comment[de]=Das Handy als Tastatur, Maus und Steuerpult nutzen\n"
                             "Icon=")
        + QByteArray(kAppId)
        + QByteArrayLiteral("\n"
                            "TryExec=")
        + QByteArray(kExecutableName)
        + QByteArrayLiteral("\n"
                            "Exec=")
        + QByteArray(kExecutableName)
        + QByteArrayLiteral(" --minimized\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::isEnabled() const
{
    return QFileInfo(m_filePath).isFile();
}

bool AutostartEntry::setEnabled(bool enabled)
{
    m_error.clear();
    if (!enabled) {
        QFile file(m_filePath);
        if (!file.exists() || file.remove())
            return true;
        m_error = file.errorString();
        return false;
    }
    if (m_filePath.isEmpty()) {
        m_error = tr("HOME is not set, so there is no autostart folder");
        return false;
    }
    // Whoever may change this file chooses what runs at the user's next login: the folders
    // made here are the user's alone (0700) and the entry is 0644, whatever the umask.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!files::makePrivateDirectory(folder)) {
        m_error = tr("Cannot create the folder %1").arg(folder);
        return false;
    }
    QString error;
    if (!files::writeFileAtomically(m_filePath, contents(), 0644, &error)) {
        m_error = error;
        return false;
    }
    return true;
}

} // namespace zentile::ui
