/*
 * Finds a way to inject input on this desktop by trying backends in the session's order and
 * keeping the first that opens. chooseInputBackend() takes the session type and the openers from
 * an InputEnvironment and passes each opener to tryOpen(), which turns a failure into a null
 * pointer plus an entry in a shared reason text. That text ends up in the status, and in the log
 * when nothing opened. InputEnvironment::system() supplies the real openers;
 * createNativeInjector() hands them to a SessionInjector.
 */
#include "injector/native_injector_factory.h"

#include "injector/session_injector.h"
#include "injector/uinput_injector.h"
#include "injector/unavailable_injector.h"
#include "injector/xtest_injector.h"

#include <QString>

#include <string>

namespace zentile::injector {

namespace {

// The size is passed because a string_view need not end in a null character.
QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// Opens one backend; on failure logs why it was skipped and adds that to `why`.
std::unique_ptr<NativeInjector> tryOpen(const char *label, const std::function<std::unique_ptr<NativeInjector>()> &open,
                                        std::string &why)
{
    std::string reason;
    // Calling an empty std::function would throw bad_function_call, so a missing opener gets its
    // own readable reason.
    if (!open) {
        reason = "not available in this build";
    } else {
        try {
            if (std::unique_ptr<NativeInjector> injector = open())
                return injector;
            reason = "could not be opened";
        } catch (const BackendUnavailable &e) {
            reason = e.what();
        } catch (const std::exception &e) {
            reason = e.what();
        }
    }
    qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] input: skipped %1: %2")
                                        .arg(QLatin1String(label), QString::fromStdString(reason));
    // Joins the reasons in the order tried, for example "uinput: ...; desktop portal: no session
    // bus".
    if (!why.empty())
        why += "; ";
    why += std::string(label) + ": " + reason;
    return nullptr;
}

} // namespace

InputEnvironment InputEnvironment::system(PortalTokenStore tokens)
{
    InputEnvironment environment;
    environment.sessionType = [] {
        // WAYLAND_DISPLAY is tested before x11, so a session of type x11 with WAYLAND_DISPLAY set
        // counts as Wayland; a type of tty with only DISPLAY set counts as X11.
        const QString type = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
        if (type == QLatin1String("wayland") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            return SessionType::Wayland;
        if (type == QLatin1String("x11") || qEnvironmentVariableIsSet("DISPLAY"))
            return SessionType::X11;
        return SessionType::Unknown;
    };
    environment.openUinput = []() -> std::unique_ptr<NativeInjector> { return std::make_unique<UinputInjector>(); };
    // The token store is copied into the opener, which may run after system() has returned.
    environment.openPortal = [tokens]() -> std::unique_ptr<NativeInjector> {
        return std::make_unique<PortalInjector>(QDBusConnection::sessionBus(), tokens);
    };
    environment.openXTest = []() -> std::unique_ptr<NativeInjector> { return std::make_unique<XTestInjector>(); };
    return environment;
}

InputBackendChoice chooseInputBackend(const InputEnvironment &environment, bool withPortal)
{
    const SessionType session = environment.sessionType ? environment.sessionType() : SessionType::Unknown;
    std::string why;
    InputBackendChoice choice;
    const auto take = [&](std::unique_ptr<NativeInjector> injector, InputStatus::Kind kind) {
        if (!injector || choice.injector)
            return;
        choice.injector = std::move(injector);
        choice.status.kind = kind;
    };
    if (session == SessionType::Wayland) {
        take(tryOpen("uinput", environment.openUinput, why), InputStatus::Kind::Full);
        // Opening the portal only checks that the bus offers it; the user is asked later, by
        // prepare() or the first press, so Full here does not mean permission was granted.
        if (!choice.injector && withPortal)
            take(tryOpen("desktop portal", environment.openPortal, why), InputStatus::Kind::Full);
        // An X display here is Xwayland, which reaches X clients only.
        if (!choice.injector)
            take(tryOpen("XTest", environment.openXTest, why), InputStatus::Kind::Partial);
    } else {
        take(tryOpen("XTest", environment.openXTest, why), InputStatus::Kind::Full);
        if (!choice.injector)
            take(tryOpen("uinput", environment.openUinput, why), InputStatus::Kind::Full);
    }
    // Filled in on success too, so the status can tell why earlier backends were passed over.
    choice.status.reason = why;

    if (choice.injector) {
        choice.status.backend = std::string(choice.injector->name());
        qCInfo(lcInjector).noquote() << "[Zentile Studio] injecting input through" << text(choice.injector->name())
                                     << (choice.status.kind == InputStatus::Kind::Partial
                                             ? QStringLiteral("(X11 programs only: this is a Wayland session)")
                                             : QString());
        return choice;
    }
    qCInfo(lcInjector).noquote()
        << QStringLiteral("[Zentile Studio] input injection unavailable (%1). To enable it, run the studio in an "
                          "X11 session, allow the desktop's remote-input permission, or give your session access "
                          "to /dev/uinput: load the uinput module and add the udev rule KERNEL==\"uinput\", "
                          "SUBSYSTEM==\"misc\", TAG+=\"uaccess\", OPTIONS+=\"static_node=uinput\" (the package "
                          "installs both: sudo apt install zentile-studio-uinput), then log out and back in.")
               .arg(QString::fromStdString(why));
    choice.injector = std::make_unique<UnavailableInjector>(why);
    choice.status.kind = InputStatus::Kind::Unavailable;
    choice.status.backend = "unavailable";
    return choice;
}

std::unique_ptr<NativeInjector> createNativeInjector(PortalTokenStore tokens)
{
    return std::make_unique<SessionInjector>(InputEnvironment::system(std::move(tokens)));
}

} // namespace zentile::injector
