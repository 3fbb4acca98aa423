#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace zentile::ui {

// Shows a short desktop notification (link gained or lost while the window is hidden).
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString &title, const QString &body) = 0;
};

// Notifications as the tray icon's messages.
class TrayNotifier final : public DesktopNotifier
{
public:
    explicit TrayNotifier(QSystemTrayIcon &tray);
    void notify(const QString &title, const QString &body) override;

private:
    QSystemTrayIcon &m_tray;
};

// Notifications through the desktop's notification service (org.freedesktop.Notifications)
// on the session bus, for desktops without a tray. Fire and forget: a missing service only
// costs a debug line. Each notification replaces the studio's previous one.
class DBusNotifier final : public DesktopNotifier
{
public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    void notify(const QString &title, const QString &body) override;

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
    QObject m_pending; // parent of the calls still waiting for their answer
};

} // namespace zentile::ui
