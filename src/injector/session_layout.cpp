/*
 * Queries localed over D-Bus without blocking and passes a keyboard layout on when it differs from
 * the last one passed on. The constructor subscribes to changes and sends the first query; a
 * relevant change signal only triggers the same query again. Successful replies end in _take(),
 * which drops empty and repeated layouts.
 */
#include "injector/session_layout.h"

#include "injector/native_injector.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zentile::injector {

SessionLayoutWatch::SessionLayoutWatch(QDBusConnection bus, Handler handler, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_handler(std::move(handler))
{
    // Without a bus nothing is subscribed or asked, so the handler is never called.
    if (!m_bus.isConnected())
        return;
    // Subscribed before the first query, so a change made while that query is under way is still
    // announced.
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    _ask();
}

void SessionLayoutWatch::_ask()
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("GetAll"));
    getAll << QString::fromLatin1(kInterface);
    // Gives up after 5000 ms. The watcher is a child of this object, so no reply is handled after
    // its destruction.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getAll, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // Deleted later because its own signal is still being delivered.
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcInjector).noquote() << "[Zentile Studio] the session's keyboard layout is unknown ("
                                         << reply.error().message() << ")";
            return;
        }
        _take(reply.value());
    });
}

void SessionLayoutWatch::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                           const QStringList &invalidated)
{
    if (interface != QLatin1String(kInterface))
        return;
    // localed announces its X11 settings as invalidated: ask again.
    if (invalidated.contains(QStringLiteral("X11Layout")) || invalidated.contains(QStringLiteral("X11Variant"))) {
        _ask();
        return;
    }
    // The values in the signal are not used: a full query reads layout, model, variant and options
    // together.
    if (changed.contains(QStringLiteral("X11Layout")) || changed.contains(QStringLiteral("X11Variant")))
        _ask();
}

void SessionLayoutWatch::_take(const QVariantMap &properties)
{
    LayoutNames names;
    names.layout = properties.value(QStringLiteral("X11Layout")).toString().toStdString();
    names.model = properties.value(QStringLiteral("X11Model")).toString().toStdString();
    names.variant = properties.value(QStringLiteral("X11Variant")).toString().toStdString();
    names.options = properties.value(QStringLiteral("X11Options")).toString().toStdString();
    // A missing property reads as an empty string. The same names arriving twice reach the handler
    // once.
    if (names.layout.empty() || names == m_names)
        return;
    m_names = names;
    if (m_handler)
        m_handler(names);
}

} // namespace zentile::injector
