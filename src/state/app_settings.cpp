#include "state/app_settings.h"

#include "files/bounded_file.h"
#include "files/private_files.h"
#include "files/user_folders.h"
#include "state/state_logging.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    : m_filePath(filePath)
{
    if (filePath.isEmpty()) {
        qCWarning(lcState) << "HOME is not set, so there is no place for the settings; they are kept for this run only";
        return;
    }
    // QSettings would block for good on a FIFO and read a device or a huge file to the end:
    // the file is checked, without blocking, before it may look.
    const files::BoundedRead read = files::readBoundedFile(filePath, kMaxFileBytes);
    if (read.ok() || read.status == files::BoundedRead::Status::Missing) {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        return;
    }
    const QString why = read.status == files::BoundedRead::Status::TooLarge
        ? QStringLiteral("%1 is larger than %2 bytes").arg(filePath).arg(kMaxFileBytes)
        : files::describeReadFailure(filePath, read);
    qCWarning(lcState).noquote() << why + QStringLiteral(", so it is left as it is and the settings are kept for this run only");
}

AppSettings::~AppSettings() = default;

QString AppSettings::configHome()
{
    return files::configHome();
}

QString AppSettings::defaultFilePath()
{
    const QString home = configHome();
    return home.isEmpty() ? QString() : home + QStringLiteral("/Zentile/Zentile Studio.ini");
}

QString AppSettings::filePath() const
{
    return m_filePath;
}

QByteArray AppSettings::windowGeometry() const
{
    return value(kWindowGeometry).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray &geometry)
{
    setValue(kWindowGeometry, geometry);
}

KeysFromPhone AppSettings::keysFromPhone() const
{
    // Anything but "positions" (a file from a later version, a typo) types characters.
    return value(kKeysFromPhone).toString() == kKeysAsPositions ? KeysFromPhone::Positions
                                                                : KeysFromPhone::Characters;
}

void AppSettings::setKeysFromPhone(KeysFromPhone keys)
{
    setValue(kKeysFromPhone, keys == KeysFromPhone::Positions ? kKeysAsPositions : kKeysAsCharacters);
}

bool AppSettings::closeToTray() const
{
    return value(kCloseToTray, true).toBool();
}

void AppSettings::setCloseToTray(bool enabled)
{
    setValue(kCloseToTray, enabled);
}

bool AppSettings::startAtLogin() const
{
    return value(kStartAtLogin, false).toBool();
}

void AppSettings::setStartAtLogin(bool enabled)
{
    setValue(kStartAtLogin, enabled);
}

bool AppSettings::trayNoticeShown() const
{
    return value(kTrayNoticeShown, false).toBool();
}

void AppSettings::setTrayNoticeShown(bool shown)
{
    setValue(kTrayNoticeShown, shown);
}

QString AppSettings::portalRestoreToken() const
{
    return value(kPortalRestoreToken).toString();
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
    if (!m_settings)
        return m_runOnly.value(key, fallback);
    return m_settings->value(key, fallback);
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    if (!m_settings) {
        m_runOnly.insert(key, value);
        return;
    }
    // The file is rewritten only for a change: the window geometry saved at every exit is
    // mostly the one already stored. A value read back from the file is text; it counts as
    // unchanged when it converts to the same value.
    if (m_settings->contains(key)) {
        QVariant stored = m_settings->value(key);
        if (value.isValid() && stored.convert(value.metaType()) && stored == value)
            return;
    }
    m_settings->setValue(key, value);
    _writeThrough();
}

void AppSettings::remove(const QString &key)
{
    if (!m_settings) {
        m_runOnly.remove(key);
        return;
    }
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    _writeThrough();
}

QSettings::Status AppSettings::status() const
{
    return m_settings ? m_settings->status() : QSettings::AccessError;
}

void AppSettings::_writeThrough()
{
    // The file may hold a token that lets this user's sessions skip a consent prompt: its
    // folder is private, and the file exists with mode 0600 before QSettings writes it (a
    // rewrite keeps the mode of the file it replaces).
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (files::makePrivateDirectory(folder)) {
#ifdef Q_OS_UNIX
        const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
            ::close(fd);
        }
#endif
    }
    m_settings->sync();
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace zentile::state
