/*
 * Delivers short notifications over D-Bus or as tray icon messages. PreferredNotifier chooses anew
 * on each call: the last resort is used when one is set and the bus offers no notification
 * service, and its own DBusNotifier otherwise. DBusNotifier sends without waiting and remembers
 * the id from a successful answer, which the next call passes along as the notification to
 * replace.
 */
#include "ui/desktop/desktop_notifier.h"

#include "ui/desktop/app_identity.h"
#include "ui/desktop/desktop_logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QSystemTrayIcon>

namespace zentile::ui {

namespace {

constexpr int kNotificationMs = 5000;
const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

TrayNotifier::TrayNotifier(QSystemTrayIcon &tray)
    : m_tray(tray)
{
}

void TrayNotifier::notify(const QString &title, const QString &body)
{
    m_tray.showMessage(title, body, m_tray.icon(), kNotificationMs);
}

DBusNotifier::DBusNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void DBusNotifier::notify(const QString &title, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kNotificationService,
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kAppId)}};
    // The order and types of these arguments must match the service's Notify method, so the id
    // stays a uint and the timeout an int. An id of 0, as on the first call, asks for a new
    // notification.
    call << QStringLiteral("Zentile Studio") << m_lastId << QString::fromLatin1(kAppId) << title << body
         << QStringList() << hints << kNotificationMs;
    if (!m_bus.isConnected()) {
        qCDebug(lcDesktop) << "no session bus for the notification:" << title;
        return;
    }
    // Owned by the notifier: when it goes first, the answer is dropped with the watcher.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), &m_pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher](QDBusPendingCallWatcher *) {
        const QDBusPendingReply<uint> reply = *watcher;
        // After an error m_lastId keeps its earlier value.
        if (reply.isError())
            qCDebug(lcDesktop).noquote() << "notification not shown:" << reply.error().message();
        else
            m_lastId = reply.value();
        watcher->deleteLater();
    });
}

// m_bus is declared before m_service, so it copies the connection before the argument is moved on.
// Swapping the two members would copy a moved-from connection.
PreferredNotifier::PreferredNotifier(QDBusConnection bus)
    : m_bus(bus)
    , m_service(std::move(bus))
{
}

PreferredNotifier::~PreferredNotifier() = default;

void PreferredNotifier::setLastResort(std::unique_ptr<DesktopNotifier> notifier)
{
    m_lastResort = std::move(notifier);
}

void PreferredNotifier::notify(const QString &title, const QString &body)
{
    // Without a last resort there is no choice to make, so the bus is not queried. With one, the
    // check runs at each notification, and a service that appears later is used from then on.
    if (m_lastResort && !serviceAvailable(m_bus)) {
        m_lastResort->notify(title, body);
        return;
    }
    m_service.notify(title, body);
}

bool PreferredNotifier::serviceAvailable(const QDBusConnection &bus)
{
    QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    // A failed query yields false here and falls through to the list of services the bus can start
    // on demand. Both queries wait for the bus to answer.
    if (daemon->isServiceRegistered(kNotificationService).value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kNotificationService);
}

} // namespace zentile::ui
