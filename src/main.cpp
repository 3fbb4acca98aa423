// The studio's entry point: the command line, one instance per session, the application,
// its look and language, the state container (no overrides), the one window, the tray,
// and the clean exit on Quit, on closing and on SIGTERM / SIGINT / SIGHUP. The window's
// root starts the services.
#include "state/providers.h"
#include "state/state_overrides.h"
#include "async/detached.h"
#include "ui/desktop/app_identity.h"
#include "ui/desktop/background_mode.h"
#include "ui/desktop/clean_exit.h"
#include "ui/desktop/command_line.h"
#include "ui/desktop/desktop_logging.h"
#include "ui/desktop/desktop_notifier.h"
#include "ui/desktop/signal_watcher.h"
#include "ui/desktop/single_instance.h"
#include "ui/desktop/studio_tray.h"
#include "ui/desktop/tray_watcher.h"
#include "ui/desktop/translations.h"
#include "ui/theme/style_sheet.h"
#include "ui/shell/zentile_studio_app.h"

#include <QApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

using zentile::ui::lcDesktop;

// The studio's own diagnostic lines ("[Zentile Studio] ...") are printed exactly as they
// are written; everything else keeps Qt's usual format, category included.
void writeLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString kProductPrefix = QStringLiteral("[Zentile Studio] ");
    const QString line = message.startsWith(kProductPrefix) ? message : qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

void setApplicationNames()
{
    // Organization and application name make AppDataLocation per-user and stable:
    // ~/.local/share/Zentile/Zentile Studio, where the pairing secret lives.
    QCoreApplication::setOrganizationName(QStringLiteral("Zentile"));
    QCoreApplication::setApplicationName(QStringLiteral("Zentile Studio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENTILE_VERSION));
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// --help, --version and a bad command line need no display: they are answered with a
// plain application object, in the user's language.
int answerWithoutWindow(zentile::ui::CommandLine::Outcome outcome, int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    setApplicationNames();
    zentile::ui::Translations translations;
    translations.install(QLocale());
    zentile::ui::CommandLine commandLine; // built again: its texts in the user's language
    commandLine.parse(QCoreApplication::arguments());
    switch (outcome) {
    case zentile::ui::CommandLine::Outcome::ShowHelp:
        print(stdout, commandLine.helpText());
        return 0;
    case zentile::ui::CommandLine::Outcome::ShowVersion:
        print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return 0;
    default:
        print(stderr, commandLine.errorText() + QStringLiteral("\n\n") + commandLine.helpText());
        return zentile::ui::CommandLine::kUsageExitCode;
    }
}

zentile::state::StateOverrides overridesFor(const zentile::ui::StartOptions &options)
{
    zentile::state::StateOverrides overrides;
    const QHostAddress address(options.loopbackOnly ? QHostAddress::LocalHost : QHostAddress::AnyIPv4);
    if (options.linkPort || options.loopbackOnly) {
        zentile::link::LinkServer::Options server;
        server.port = options.linkPort.value_or(server.port);
        server.address = address;
        overrides.linkServerOptions = server;
    }
    // The phone's input is received and injected on a thread of its own: a key does not
    // wait for the window's event loop.
    zentile::injector::KeyInjectorService::Options receiver;
    receiver.ownThread = true;
    if (options.inputPort || options.loopbackOnly) {
        receiver.port = options.inputPort.value_or(receiver.port);
        receiver.address = address;
    }
    overrides.injectorOptions = receiver;
    return overrides;
}

// Runs once: releases every held key and button and stops both services, then saves the
// window's place, then ends the event loop with status 0.
QCoro::Task<> shutDown(zentile::state::StateContainer &state, QWidget &window)
{
    co_await zentile::ui::cleanExit([&state] { return state.shutdown(); },
                                    [&state, &window] { state.settingsProvider().setWindowGeometry(window.saveGeometry()); });
    qCDebug(lcDesktop) << "clean exit";
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(writeLogLine);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    zentile::ui::CommandLine commandLine;
    const auto outcome = commandLine.parse(arguments);
    if (outcome != zentile::ui::CommandLine::Outcome::Run)
        return answerWithoutWindow(outcome, argc, argv);
    const zentile::ui::StartOptions options = commandLine.options();
    if (options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("zentile.*.debug=true"));

    QApplication app(argc, argv);
    setApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Zentile Studio"));
    // Wayland shells match the window to its launcher entry by this id.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(zentile::ui::kAppId));
    // Closing the window hides it or quits through the clean exit; never by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    zentile::ui::Translations translations;
    translations.install(QLocale());

    zentile::ui::SingleInstance instance;
    switch (instance.claim()) {
    case zentile::ui::SingleInstance::Claim::First:
        break;
    case zentile::ui::SingleInstance::Claim::AlreadyRunning:
        if (const QString blocked = instance.socketBlockedReason(); !blocked.isEmpty()) {
            print(stderr, QCoreApplication::translate("main", "Zentile Studio is already running but cannot be reached: %1.\n").arg(blocked));
            return 1;
        }
        if (instance.askRunningToShow()) {
            print(stderr, QCoreApplication::translate("main", "Zentile Studio is already running: its window was brought to the front.\n"));
            return 0;
        }
        print(stderr, QCoreApplication::translate("main", "Zentile Studio is already running but does not answer.\n"));
        return 1;
    case zentile::ui::SingleInstance::Claim::Unavailable:
        qCWarning(lcDesktop).noquote() << "[Zentile Studio] starting without the single-instance guard:" << instance.errorString();
        break;
    }

    // From here on a stop signal ends the studio through the clean exit.
    zentile::ui::SignalWatcher stopSignals({SIGTERM, SIGINT, SIGHUP});

    if (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).isEmpty())
        qWarning("[Zentile Studio] no per-user application data directory; the pairing secret cannot be stored");

    zentile::ui::Theme::apply(app);
    zentile::state::StateContainer state(overridesFor(options));
    zentile::state::AppSettings &settings = state.settingsProvider();
    zentile::ui::ZentileStudioApp window(state);
    if (const QByteArray geometry = settings.windowGeometry(); !geometry.isEmpty())
        window.restoreGeometry(geometry);

    // The desktop's notification service; the tray's balloon only where there is none.
    auto notifier = std::make_unique<zentile::ui::PreferredNotifier>();
    zentile::ui::PreferredNotifier &notifications = *notifier;
    std::unique_ptr<zentile::ui::StudioTray> tray;
    zentile::ui::BackgroundMode background(window, settings, nullptr, std::move(notifier));
    // The tray icon is added whenever a tray exists, also when the panel comes up after the
    // studio (start at login); until then closing the window minimises it.
    const QDBusConnection sessionBus = QDBusConnection::sessionBus();
    zentile::ui::TrayWatcher trayWatcher(sessionBus, [sessionBus] { return zentile::ui::TrayWatcher::systemTrayAvailable(sessionBus); });
    QObject::connect(&trayWatcher, &zentile::ui::TrayWatcher::trayAppeared, &background, [&] {
        tray = std::make_unique<zentile::ui::StudioTray>();
        tray->icon().show();
        if (QSystemTrayIcon::supportsMessages())
            notifications.setLastResort(std::make_unique<zentile::ui::TrayNotifier>(tray->icon()));
        background.setTray(tray.get());
    });
    QObject::connect(&trayWatcher, &zentile::ui::TrayWatcher::retryEnded, &background,
                     [&background] { background.setWaitingForTray(false); });
    trayWatcher.start();
    background.setWaitingForTray(trayWatcher.isRetrying());
    qCDebug(lcDesktop) << "tray:" << (tray ? "yes" : "not yet") << "settings:" << settings.filePath();

    zentile::state::LinkController &link = state.connectionProvider();
    background.setLinkName(link.linkName());
    QObject::connect(&link, &zentile::state::LinkController::linkNameChanged, &background,
                     [&background](const std::optional<QString> &, const std::optional<QString> &current) {
                         background.setLinkName(current);
                     });
    QObject::connect(&background, &zentile::ui::BackgroundMode::unlinkRequested, &link, [&link] {
        zentile::async::startDetached(link.unlink(), QStringLiteral("unlink from the tray"));
    });
    QObject::connect(&background, &zentile::ui::BackgroundMode::keysFromPhoneChanged, &app,
                     [&state](zentile::state::KeysFromPhone keys) { state.setKeysFromPhone(keys); });
    QObject::connect(&window.shell(), &zentile::ui::AppShell::settingsRequested, &background,
                     &zentile::ui::BackgroundMode::openSettings);
    QObject::connect(&instance, &zentile::ui::SingleInstance::showRequested, &background,
                     &zentile::ui::BackgroundMode::showWindow);

    bool quitting = false;
    auto quit = [&] {
        if (quitting)
            return;
        quitting = true;
        zentile::async::startDetached(shutDown(state, window), QStringLiteral("shutdown")); // catches everything itself
    };
    QObject::connect(&background, &zentile::ui::BackgroundMode::quitRequested, &app, quit);
    QObject::connect(&stopSignals, &zentile::ui::SignalWatcher::signalReceived, &app, quit);

    if (options.minimized)
        background.startMinimized();
    else
        window.show();
    return app.exec();
}
