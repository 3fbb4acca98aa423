#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace zentile::ui {

// Shows a short desktop notification (link gained or lost while the window is hidden).
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString &title, const QString &body) = 0;
};

// Notifications as the tray icon's messages: on XEmbed trays a small balloon in the tray's
// own colours, often hard to read, so only a last resort.
class TrayNotifier final : public DesktopNotifier
{
public:
    explicit TrayNotifier(QSystemTrayIcon &tray);
    void notify(const QString &title, const QString &body) override;

private:
    QSystemTrayIcon &m_tray;
};

// Notifications through the desktop's notification service (org.freedesktop.Notifications)
// on the session bus. Fire and forget: a missing service only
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

// The desktop's notification service whenever it is there (running, or started by the bus
// on demand); otherwise the last resort, the tray's balloon once a tray exists; with
// neither, the service is still asked, which costs a debug line.
class PreferredNotifier final : public DesktopNotifier
{
public:
    explicit PreferredNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PreferredNotifier() override;
    // Used while the desktop has no notification service; null: none.
    void setLastResort(std::unique_ptr<DesktopNotifier> notifier);
    void notify(const QString &title, const QString &body) override;
    // Whether the session bus offers org.freedesktop.Notifications now.
    static bool serviceAvailable(const QDBusConnection &bus);

private:
    QDBusConnection m_bus;
    DBusNotifier m_service;
    std::unique_ptr<DesktopNotifier> m_lastResort;
};

} // namespace zentile::ui
