#pragma once

// A studio on loopback for tests: a state container whose link server and receiver use
// ephemeral ports on 127.0.0.1, short timings, the secret in a temporary folder and a
// recording native injector; plus a simulated phone that links with the payload's port
// and secret on 127.0.0.1. Header-only so that state, ui and app tests share it.

#include "injector/key_injector.h"
#include "injector/native_injector.h"
#include "injector/native_injector_factory.h"
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"
#include "state/providers.h"
#include "state/state_overrides.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace zentile::testing {

// Records every native call as "keyDown 4 2", "keyUp 4 2", "consumerDown 233", ...
class RecordingInjector : public injector::NativeInjector
{
public:
    explicit RecordingInjector(std::shared_ptr<QStringList> calls)
        : m_calls(std::move(calls))
    {
    }
    std::string_view name() const override { return "recording"; }
    QCoro::Task<> keyDown(int usage, int modifiers) override
    {
        record(QStringLiteral("keyDown %1 %2").arg(usage).arg(modifiers));
        co_return;
    }
    QCoro::Task<> keyUp(int usage, int modifiers) override
    {
        record(QStringLiteral("keyUp %1 %2").arg(usage).arg(modifiers));
        co_return;
    }
    QCoro::Task<> consumerDown(int usage) override
    {
        record(QStringLiteral("consumerDown %1").arg(usage));
        co_return;
    }
    QCoro::Task<> consumerUp(int usage) override
    {
        record(QStringLiteral("consumerUp %1").arg(usage));
        co_return;
    }
    QCoro::Task<> mouseMove(int dx, int dy) override
    {
        record(QStringLiteral("mouseMove %1 %2").arg(dx).arg(dy));
        co_return;
    }
    QCoro::Task<> mouseButton(int button, bool down) override
    {
        record(QStringLiteral("mouseButton %1 %2").arg(button).arg(down));
        co_return;
    }
    void setKeyMode(injector::KeyMode mode) override
    {
        if (recordsKeyMode)
            record(mode == injector::KeyMode::Positions ? QStringLiteral("keyMode positions") : QStringLiteral("keyMode characters"));
    }
    std::string layoutLabel() const override { return layout; }

    std::string layout;          // what layoutLabel() says
    bool recordsKeyMode = false; // setKeyMode() goes into the calls too

private:
    void record(const QString &call) { m_calls->append(call); }
    std::shared_ptr<QStringList> m_calls;
};

namespace detail {
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template<>
struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
};
// The outcome is shared, so a task that outlives a timed-out wait writes into live memory.
template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// Runs the event loop until `task` completes (at most 10 s) and returns its result or
// rethrows its failure.
template<typename T>
T await(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    [[maybe_unused]] auto runner = detail::capture(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->done; }, 10000))
        throw std::runtime_error("task did not complete in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

struct StudioOptions
{
    std::optional<bool> accessibilityTrusted;
    quint16 linkPort = 0;
    quint16 receiverPort = 0;
    std::chrono::milliseconds replyTimeout{2000};
    // The network interfaces the pairing address is chosen from; empty: the machine's own.
    link::pairing::InterfaceLister interfaceLister = {};
    // The desktop's input backends; unset: a native side that records every call in `calls`.
    std::optional<injector::InputEnvironment> inputEnvironment = std::nullopt;
};

// One studio's state container with its own temporary secret folder.
class TestStudio
{
public:
    explicit TestStudio(StudioOptions options = {})
        : calls(std::make_shared<QStringList>())
    {
        state::StateOverrides overrides;
        link::LinkServer::Options link;
        link.port = options.linkPort;
        link.address = QHostAddress(QHostAddress::LocalHost);
        link.secretDirectory = secretDirectory.path();
        link.replyTimeout = options.replyTimeout;
        link.heartbeatInterval = std::chrono::milliseconds(60000);
        link.helloTimeout = std::chrono::milliseconds(2000);
        link.unlinkGrace = std::chrono::milliseconds(10);
        overrides.linkServerOptions = link;
        overrides.settingsFilePath = secretDirectory.filePath(QStringLiteral("settings.ini"));
        injector::KeyInjectorService::Options receiver;
        receiver.port = options.receiverPort;
        receiver.address = QHostAddress(QHostAddress::LocalHost);
        overrides.injectorOptions = receiver;
        if (options.inputEnvironment)
            overrides.inputEnvironment = options.inputEnvironment;
        else
            overrides.nativeInjectorFactory = [calls = calls] { return std::make_unique<RecordingInjector>(calls); };
        overrides.accessibilityTrusted = options.accessibilityTrusted;
        overrides.interfaceLister = options.interfaceLister;
        state = std::make_unique<state::StateContainer>(std::move(overrides));
    }

    link::LinkServer &server() { return state->linkServerProvider(); }

    // Starts the server (through the link state, as the studio does) and waits until it listens.
    bool waitListening()
    {
        (void)state->connectionProvider();
        return QTest::qWaitFor([this] { return server().serverPort() != 0; }, 5000);
    }

    // Links a new simulated phone with the payload's port and secret on 127.0.0.1 and
    // waits until the link state shows it. Layers: the phone's presets unless given.
    std::unique_ptr<tools::PhoneSimulator> linkPhone(const QString &device = QStringLiteral("Pixel 8"),
                                                     std::optional<std::vector<tools::PhoneSimulator::Layer>> layers = {})
    {
        if (!waitListening())
            return nullptr;
        auto phone = std::make_unique<tools::PhoneSimulator>();
        if (layers)
            phone->setLayers(std::move(*layers));
        auto linking = phone->linkWithPayload(server().qrPayload(), QHostAddress(QHostAddress::LocalHost), device);
        if (!QTest::qWaitFor([&] { return linking.isReady(); }, 5000) || !phone->isLinked())
            return nullptr;
        if (!QTest::qWaitFor([this] { return server().isLinked(); }, 5000))
            return nullptr;
        return phone;
    }

    QTemporaryDir secretDirectory;
    std::shared_ptr<QStringList> calls;
    std::unique_ptr<state::StateContainer> state;
};

// A layer of the simulated phone.
inline tools::PhoneSimulator::Layer phoneLayer(const std::string &id, const std::string &name, bool custom,
                                               bool hidden = false)
{
    tools::PhoneSimulator::Layer layer;
    layer.definition.id = id;
    layer.definition.displayName = name;
    layer.definition.columns = 2;
    layer.definition.rows = 2;
    layer.custom = custom;
    layer.hidden = hidden;
    return layer;
}

} // namespace zentile::testing
