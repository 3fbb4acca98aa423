#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace zentile::state {

// What the phone's keys type ("Keys from the phone" in Settings).
enum class KeysFromPhone {
    Characters, // the characters the keys show, on any layout (the default)
    Positions,  // the same key positions, like a US keyboard (for games)
};

// The studio's few user settings, in one INI file: by default
// $XDG_CONFIG_HOME/Zentile/Zentile Studio.ini (~/.config/Zentile/... when the variable is
// unset). Tests pass a file of their own. Every setter that changes a value writes through
// at once; one that changes nothing leaves the file alone. The folder is created with mode
// 0700 and the file with 0600, whatever the umask. A file that cannot be used (no home,
// not a regular file, over kMaxFileBytes, unreadable) is left as it is and the settings
// live for this run only; the log says why. Not a QObject; GUI thread.
class AppSettings
{
public:
    // A settings file is a few hundred bytes; one larger than this is not read.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Opens (or later creates) the INI file at `filePath`; empty: settings for this run only.
    explicit AppSettings(const QString &filePath = defaultFilePath());
    ~AppSettings();

    // $XDG_CONFIG_HOME/Zentile/Zentile Studio.ini, or ~/.config/Zentile/Zentile Studio.ini;
    // empty when HOME is unset and XDG_CONFIG_HOME is not an absolute path.
    static QString defaultFilePath();
    // The user's configuration folder by the XDG base directory rules: $XDG_CONFIG_HOME when it
    // is an absolute path, ~/.config otherwise; empty when there is no home either.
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

    // QSettings::NoError while the file can be read and written; AccessError while the
    // settings live for this run only.
    QSettings::Status status() const;
    // Whether the settings are kept in the file (false: for this run only).
    bool isStored() const { return m_settings != nullptr; }

private:
    void _writeThrough();

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings; // null: for this run only, in m_runOnly
    QVariantMap m_runOnly;
};

} // namespace zentile::state
