#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace zentile::state {

// What the phone's keys type ("Keys from the phone" in Settings).
enum class KeysFromPhone {
    Characters, // the characters the keys show, on any layout (the default)
    Positions,  // the same key positions, like a US keyboard (for games)
};

// The studio's few user settings, in one INI file: by default
// $XDG_CONFIG_HOME/Zentile/Zentile Studio.ini (~/.config/Zentile/... when the variable is
// unset). Tests pass a file of their own. Every setter writes through at once; the file is
// readable by its owner alone. Not a QObject; GUI thread.
class AppSettings
{
public:
    // Opens (or later creates) the INI file at `filePath`.
    explicit AppSettings(const QString &filePath = defaultFilePath());

    // $XDG_CONFIG_HOME/Zentile/Zentile Studio.ini, or ~/.config/Zentile/Zentile Studio.ini.
    static QString defaultFilePath();
    // The user's configuration folder by the XDG base directory rules: $XDG_CONFIG_HOME when it
    // is an absolute path, ~/.config otherwise.
    static QString configHome();
    QString filePath() const;

    // The main window's saved geometry (QWidget::saveGeometry); empty before the first save.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);

    // Closing the window hides it to the tray (where there is one) instead of quitting.
    // On by default.
    bool closeToTray() const;
    void setCloseToTray(bool enabled);

    // Whether the user asked to start the studio at login. Off by default.
    bool startAtLogin() const;
    void setStartAtLogin(bool enabled);

    // Whether the one-time notice "still running in the tray" has been shown.
    bool trayNoticeShown() const;
    void setTrayNoticeShown(bool shown);

    // The desktop portal's restore token for the remote-input session; empty when none.
    QString portalRestoreToken() const;
    void setPortalRestoreToken(const QString &token);

    // What the phone's keys type. Characters by default.
    KeysFromPhone keysFromPhone() const;
    void setKeysFromPhone(KeysFromPhone keys);

    // Any other value, by "group/key". Prefer a typed accessor above.
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // QSettings::NoError while the file can be read and written.
    QSettings::Status status() const;

private:
    void _writeThrough();

    QSettings m_settings;
};

} // namespace zentile::state
