#pragma once

// A studio link server on loopback (ephemeral port, secret in a temporary folder, short
// reply time-out, no heartbeat during a test) with a simulated phone linked to it when
// asked. Shared by the editor tests that push layers.

#include "domain/json.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "phone_sim/phone_simulator.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace zentile::testing {

struct LinkedPhone
{
    QTemporaryDir secrets;
    std::unique_ptr<link::LinkServer> server;
    std::unique_ptr<state::LayersController> layers;
    std::unique_ptr<tools::PhoneSimulator> phone = std::make_unique<tools::PhoneSimulator>();

    explicit LinkedPhone(bool linkPhone = true)
    {
        link::LinkServer::Options options;
        options.port = 0;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.secretDirectory = secrets.path();
        options.replyTimeout = std::chrono::milliseconds(2000);
        options.heartbeatInterval = std::chrono::hours(1);
        server = std::make_unique<link::LinkServer>(options);
        layers = std::make_unique<state::LayersController>(*server);
        if (!linkPhone)
            return;
        QCoro::waitFor(server->start());
        QVERIFY(QCoro::waitFor(phone->linkWithPayload(server->qrPayload())));
        QTRY_VERIFY(server->isLinked());
        phone->clearRequests();
    }

    // The link requests the phone received, pings left out.
    QList<domain::Json> commands() const
    {
        QList<domain::Json> result;
        for (const QString &line : phone->requests()) {
            const domain::Json json = domain::Json::parse(line.toStdString());
            if (json.value("cmd", "") != "ping")
                result.append(json);
        }
        return result;
    }

    // The command names received once a listLayers sent now has been answered, that
    // request left out. Requests travel in order on the one link, so any request sent
    // before it has arrived by then: this proves that nothing else was sent.
    QStringList commandNamesBeforeProbe()
    {
        QCoro::waitFor(layers->refresh());
        QStringList names = commandNames();
        if (!names.isEmpty() && names.last() == QStringLiteral("listLayers"))
            names.removeLast();
        return names;
    }

    // Just the command names of those requests, in order.
    QStringList commandNames() const
    {
        QStringList names;
        for (const domain::Json &json : commands())
            names.append(QString::fromStdString(json.value("cmd", "")));
        return names;
    }
};

} // namespace zentile::testing
