#pragma once

#include <QCoreApplication>
#include <QString>

namespace zentile::ui {

// The XDG autostart entry that starts the studio, hidden, when the user logs in:
// $XDG_CONFIG_HOME/autostart/<app id>.desktop (~/.config/autostart when the variable is
// unset or relative). The folders it creates are 0700 and the entry 0644, whatever the
// umask, so that no other user can change what runs at login.
class AutostartEntry
{
    Q_DECLARE_TR_FUNCTIONS(AutostartEntry)

public:
    explicit AutostartEntry(QString filePath = defaultFilePath());

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // The entry's text: Exec=zentile-studio --minimized.
    static QByteArray contents();

    // Whether the entry is there.
    bool isEnabled() const;
    // Writes (atomically, creating the folder) or removes the entry; writing fails when
    // HOME is unset. False on failure, with
    // errorString() saying why.
    bool setEnabled(bool enabled);
    QString errorString() const { return m_error; }

private:
    QString m_filePath;
    QString m_error;
};

} // namespace zentile::ui
