#pragma once

#include "injector/layout_keymap.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zentile::injector {

// The session's keyboard layout as systemd-localed keeps it (org.freedesktop.locale1 on the
// system bus: X11Layout, X11Model, X11Variant, X11Options), read once and followed as it
// changes. Nothing is reported while localed is missing or names no layout. The receiver's thread.
class SessionLayoutWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kService = "org.freedesktop.locale1";
    static constexpr const char *kPath = "/org/freedesktop/locale1";
    static constexpr const char *kInterface = "org.freedesktop.locale1";

    using Handler = std::function<void(const LayoutNames &names)>;

    // Asks at once; `handler` hears each layout localed names, the first one included.
    SessionLayoutWatch(QDBusConnection bus, Handler handler, QObject *parent = nullptr);

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void _ask();
    void _take(const QVariantMap &properties);

    QDBusConnection m_bus;
    Handler m_handler;
    LayoutNames m_names;
};

} // namespace zentile::injector
