// SPDX-License-Identifier: Apache-2.0
#include "ui/desktop/tray_watcher.h"

#include "ui/desktop/desktop_logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace zentile::ui {

namespace {

// The name serves as the service, as the interface of its signal and as the interface whose
// property is read below.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A hung bus must not hold the window for long: the answer comes at once or not at all.
constexpr int kPropertyTimeoutMs = 500;

} // namespace

TrayWatcher::TrayWatcher(QDBusConnection bus, Check trayAvailable, Options options, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_trayAvailable(std::move(trayAvailable))
    , m_options(options)
{
    m_retry.setInterval(m_options.retryInterval);
    // The check runs before the deadline is tested, so a tray that is up by the last tick is still
    // found. The deadline is looked at on ticks only: with an interval of 2 s the end can come
    // about 2 s late.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        _check();
        if (!m_found && std::chrono::steady_clock::now() >= m_retryUntil) {
            m_retry.stop();
            qCDebug(lcDesktop) << "no tray appeared; closing the window quits while there is none";
            Q_EMIT retryEnded();
        }
    });
}

TrayWatcher::TrayWatcher(QDBusConnection bus, Check trayAvailable, QObject *parent)
    : TrayWatcher(std::move(bus), std::move(trayAvailable), Options{}, parent)
{
}

TrayWatcher::~TrayWatcher() = default;

void TrayWatcher::start()
{
    // A tray found here ends the matter: no bus watch and no timer is set up.
    _check();
    if (m_found)
        return;
    qCDebug(lcDesktop) << "no tray yet: watching for one";
    if (m_bus.isConnected()) {
        // Two cases need watching: the service itself appears or changes owner, or a host
        // registers with a service that already runs. The signal connected below covers the
        // second, and its string-based SLOT needs _check to stay a declared slot.
        auto *watcher = new QDBusServiceWatcher(kWatcherService, m_bus,
                                                QDBusServiceWatcher::WatchForRegistration
                                                    | QDBusServiceWatcher::WatchForOwnerChange,
                                                this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatcher::_check);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayWatcher::_check);
        m_bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                      this, SLOT(_check()));
    }
    // The steady clock keeps the deadline in place when the system time is changed.
    m_retryUntil = std::chrono::steady_clock::now() + m_options.retryFor;
    m_retry.start();
}

// Timer ticks and bus signals can report the same tray several times; m_found lets only the first
// through. It is set, and the timer stopped, before the signal goes out, so that found() and
// isRetrying() already give the new answer in connected slots.
void TrayWatcher::_check()
{
    if (m_found || !m_trayAvailable())
        return;
    m_found = true;
    m_retry.stop();
    qCDebug(lcDesktop) << "tray available";
    Q_EMIT trayAppeared();
}

bool TrayWatcher::statusNotifierHostRegistered(const QDBusConnection &bus)
{
    // An absent service gives false here, before the blocking Get call is sent.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcherService).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kPropertyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get wraps the property in a D-Bus variant, hence the two steps; a reply of another type ends
    // up as false.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

bool TrayWatcher::systemTrayAvailable(const QDBusConnection &bus)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !statusNotifierHostRegistered(bus))
        return false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace zentile::ui
