// SPDX-License-Identifier: Apache-2.0
#include "private_bus.h"

#include <QFile>

namespace zentile::injector::testing {

PrivateBus::PrivateBus(QString type)
    : m_type(std::move(type))
{
}

PrivateBus::~PrivateBus()
{
    // The wait lets the daemon exit before m_dir is destroyed and removes the directory that holds
    // its configuration and socket.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateBus::start()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>%1</type><listen>unix:dir=%2</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(m_type, m_dir.path())
                   .toUtf8());
    // Closing flushes the buffered text, so the daemon finds a complete file when it starts.
    file.close();
    // With --nofork the daemon stays the direct child of m_daemon, so the destructor's terminate()
    // reaches it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000))
        return {};
    // Ready data may be only part of a line, so the loop waits for a full one. The 5 s limit
    // applies to each wait, not to their sum.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000))
            return {};
    }
    return QString::fromUtf8(m_daemon.readLine()).trimmed();
}

} // namespace zentile::injector::testing
