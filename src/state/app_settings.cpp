#include "state/app_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentile::state {

namespace {

const QString kWindowGeometry = QStringLiteral("window/geometry");
const QString kCloseToTray = QStringLiteral("window/closeToTray");
const QString kTrayNoticeShown = QStringLiteral("window/trayNoticeShown");
const QString kStartAtLogin = QStringLiteral("general/startAtLogin");
const QString kPortalRestoreToken = QStringLiteral("input/portalRestoreToken");
const QString kKeysFromPhone = QStringLiteral("input/keysFromPhone");
const QString kKeysAsPositions = QStringLiteral("positions");
const QString kKeysAsCharacters = QStringLiteral("characters");

} // namespace

AppSettings::AppSettings(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
}

QString AppSettings::configHome()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        return QDir::homePath() + QStringLiteral("/.config");
    return configHome;
}

QString AppSettings::defaultFilePath()
{
    return configHome() + QStringLiteral("/Zentile/Zentile Studio.ini");
}

QString AppSettings::filePath() const
{
    return m_settings.fileName();
}

QByteArray AppSettings::windowGeometry() const
{
    return m_settings.value(kWindowGeometry).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray &geometry)
{
    setValue(kWindowGeometry, geometry);
}

KeysFromPhone AppSettings::keysFromPhone() const
{
    // Anything but "positions" (a file from a later version, a typo) types characters.
    return m_settings.value(kKeysFromPhone).toString() == kKeysAsPositions ? KeysFromPhone::Positions
                                                                          : KeysFromPhone::Characters;
}

void AppSettings::setKeysFromPhone(KeysFromPhone keys)
{
    setValue(kKeysFromPhone, keys == KeysFromPhone::Positions ? kKeysAsPositions : kKeysAsCharacters);
}

bool AppSettings::closeToTray() const
{
    return m_settings.value(kCloseToTray, true).toBool();
}

void AppSettings::setCloseToTray(bool enabled)
{
    setValue(kCloseToTray, enabled);
}

bool AppSettings::startAtLogin() const
{
    return m_settings.value(kStartAtLogin, false).toBool();
}

void AppSettings::setStartAtLogin(bool enabled)
{
    setValue(kStartAtLogin, enabled);
}

bool AppSettings::trayNoticeShown() const
{
    return m_settings.value(kTrayNoticeShown, false).toBool();
}

void AppSettings::setTrayNoticeShown(bool shown)
{
    setValue(kTrayNoticeShown, shown);
}

QString AppSettings::portalRestoreToken() const
{
    return m_settings.value(kPortalRestoreToken).toString();
}

void AppSettings::setPortalRestoreToken(const QString &token)
{
    if (token.isEmpty())
        remove(kPortalRestoreToken);
    else
        setValue(kPortalRestoreToken, token);
}

QVariant AppSettings::value(const QString &key, const QVariant &fallback) const
{
    return m_settings.value(key, fallback);
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    _writeThrough();
}

void AppSettings::remove(const QString &key)
{
    m_settings.remove(key);
    _writeThrough();
}

QSettings::Status AppSettings::status() const
{
    return m_settings.status();
}

void AppSettings::_writeThrough()
{
    m_settings.sync();
    // The file may hold a token that lets this user's sessions skip a consent prompt.
    QFile::setPermissions(m_settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace zentile::state
