// One side of the network-loss measurement; measure.sh starts both in namespaces of their
// own, joined by a veth pair, and cuts the path between them.
//
//   network-loss-probe studio ADDRESS SECRET_DIR [unwatched]   the studio's services (the
//       real state container) on ADDRESS, input recorded instead of injected: prints
//       "listening", "press <t>" and "release <t>"; "unwatched": without the network watch,
//       for the figures the heartbeat alone gives
//   network-loss-probe phone STUDIO_ADDRESS SECRET_FILE   links, holds a key (one keyboard
//       report every 10 ms) and prints "linked" and "sent <t>" for each report
//   network-loss-probe now   prints "now <t>"
//
// <t> is CLOCK_MONOTONIC in microseconds, one clock for every namespace of the machine.
#include "injector/native_injector.h"
#include "phone_sim/phone_simulator.h"
#include "state/link_controller.h"
#include "state/providers.h"
#include "state/state_overrides.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <ctime>

#include <sys/socket.h>

using namespace zentile;

namespace {

long long monotonicMicros()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void say(const char *what, bool withTime = true)
{
    if (withTime)
        std::printf("%s %lld\n", what, monotonicMicros());
    else
        std::printf("%s\n", what);
    std::fflush(stdout);
}

// Prints the moment of each key press and release instead of making them.
class RecordingInjector final : public injector::NativeInjector
{
public:
    std::string_view name() const override { return "recording"; }
    QCoro::Task<> keyDown(int, int) override
    {
        say("press");
        co_return;
    }
    QCoro::Task<> keyUp(int, int) override
    {
        say("release");
        co_return;
    }
    QCoro::Task<> consumerDown(int) override { co_return; }
    QCoro::Task<> consumerUp(int) override { co_return; }
    QCoro::Task<> mouseMove(int, int) override { co_return; }
    QCoro::Task<> mouseButton(int, bool) override { co_return; }
};

int runStudio(const QHostAddress &address, const QString &secretDirectory, bool watchNetwork)
{
    state::StateOverrides overrides;
    injector::KeyInjectorService::Options input;
    input.address = address;
    overrides.injectorOptions = input;
    overrides.nativeInjectorFactory = [] { return std::make_unique<RecordingInjector>(); };
    link::LinkServer::Options linkOptions;
    linkOptions.address = address;
    linkOptions.secretDirectory = secretDirectory;
    linkOptions.watchNetwork = watchNetwork;
    overrides.linkServerOptions = linkOptions;
    overrides.settingsFilePath = secretDirectory + QStringLiteral("/settings.ini");
    state::StateContainer state(std::move(overrides));
    QCoro::waitFor(state.injectorProvider().start());
    state::LinkController &link = state.connectionProvider();
    QObject::connect(&link, &state::LinkController::linkNameChanged, &link,
                     [](const std::optional<QString> &, const std::optional<QString> &current) {
                         say(current ? "linked" : "unlinked");
                     });
    QTimer::singleShot(0, [] { say("listening", false); });
    return QCoreApplication::exec();
}

int runPhone(const QHostAddress &studio, const QString &secretFile)
{
    QFile file(secretFile);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString secret = QString::fromUtf8(file.readAll()).trimmed();
    tools::PhoneSimulator phone;
    if (!QCoro::waitFor(phone.link(studio, 47822, secret)))
        return 3;
    say("linked", false);
    // A phone that vanishes sends nothing more, not even the FIN of its link: the link is
    // reset when this process dies, and the reset finds no way out once measure.sh has
    // taken the phone's address. (An orphaned connection still sending its FIN would keep
    // the namespace, and so the veth pair, alive for minutes.)
    for (int fd = 3; fd < 1024; ++fd) {
        int type = 0;
        socklen_t length = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    phone.setInputTarget(studio, 47820);
    // Holds "a" (usage 4): the same report again and again, as a held key's state.
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, &phone, [&phone] {
        phone.sendKeyboardReport(0, {4});
        say("sent");
    });
    repeat.start(10);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("now")) {
        say("now");
        return 0;
    }
    if ((arguments.size() == 4 || (arguments.size() == 5 && arguments[4] == QLatin1String("unwatched")))
        && arguments[1] == QLatin1String("studio"))
        return runStudio(QHostAddress(arguments[2]), arguments[3], arguments.size() == 4);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("phone"))
        return runPhone(QHostAddress(arguments[2]), arguments[3]);
    std::fprintf(stderr, "usage: network-loss-probe studio ADDRESS SECRET_DIR [unwatched] | phone STUDIO_ADDRESS SECRET_FILE\n");
    return 1;
}
