// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zentile::injector::testing {

// A D-Bus daemon of the test's own, with nothing to activate: only what the test registers
// answers on it. `type` is the kind of bus its configuration declares ("session", "system").
class PrivateBus
{
public:
    explicit PrivateBus(QString type = QStringLiteral("session"));
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon and gives its address; empty when dbus-daemon cannot be started or
    // names no address within 5 s.
    QString start();

private:
    QString m_type;
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

} // namespace zentile::injector::testing
