// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace zentile::ui {

// Tells when the desktop's tray comes up after the studio: at login the panel often starts
// later than the programs it starts. Listens on the session bus for the
// StatusNotifierWatcher (it appears, changes owner, or a tray host registers with it) and,
// for trays that have no such service (XEmbed), asks again every few seconds for a while.
// Emits trayAppeared once. GUI thread.
class TrayWatcher : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        std::chrono::milliseconds retryInterval{2000};
        // How long after start() the studio asks again; the bus stays watched for good.
        std::chrono::milliseconds retryFor{std::chrono::minutes(3)};
    };
    using Check = std::function<bool()>;

    // `trayAvailable` says whether a tray exists now; the studio passes systemTrayAvailable.
    TrayWatcher(QDBusConnection bus, Check trayAvailable, Options options, QObject *parent = nullptr);
    TrayWatcher(QDBusConnection bus, Check trayAvailable, QObject *parent = nullptr);
    ~TrayWatcher() override;

    // Asks once at once (trayAppeared may come before this returns), then watches.
    void start();
    // Whether a tray was found.
    bool found() const { return m_found; }
    // Whether the studio still asks again: started, no tray yet, the retry time not over.
    bool isRetrying() const { return m_retry.isActive(); }

    // Whether a StatusNotifierItem host (a panel's tray) is registered on `bus`.
    static bool statusNotifierHostRegistered(const QDBusConnection &bus);
    // Whether the desktop has a tray now. Qt asks the StatusNotifierWatcher once per process
    // and keeps that answer, so outside X11 Qt is asked only once a tray host is there:
    // a panel that comes up later is still found. On X11, Qt looks for the XEmbed tray
    // every time it is asked.
    static bool systemTrayAvailable(const QDBusConnection &bus);

Q_SIGNALS:
    void trayAppeared();
    // The retry time ended without a tray; the bus is still watched.
    void retryEnded();

private Q_SLOTS:
    void _check();

private:
    QDBusConnection m_bus;
    Check m_trayAvailable;
    Options m_options;
    QTimer m_retry;
    std::chrono::steady_clock::time_point m_retryUntil;
    bool m_found = false;
};

} // namespace zentile::ui
