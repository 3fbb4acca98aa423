#include "injector/native_injector_factory.h"

#include "injector/uinput_injector.h"
#include "injector/unavailable_injector.h"
#include "injector/xtest_injector.h"

#include <QString>

#include <string>

namespace zentile::injector {

namespace {

template<typename Backend>
std::unique_ptr<NativeInjector> tryOpen(std::string &why)
{
    try {
        return std::make_unique<Backend>();
    } catch (const BackendUnavailable &e) {
        qCDebug(lcInjector) << "injection backend unavailable:" << e.what();
        if (!why.empty())
            why += "; ";
        why += e.what();
        return nullptr;
    }
}

bool isWaylandSession()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::unique_ptr<NativeInjector> createNativeInjector()
{
    std::string why;
    std::unique_ptr<NativeInjector> injector;
    if (isWaylandSession()) {
        // An X display here is Xwayland, which reaches X clients only.
        injector = tryOpen<UinputInjector>(why);
        if (!injector)
            injector = tryOpen<XTestInjector>(why);
    } else {
        injector = tryOpen<XTestInjector>(why);
        if (!injector)
            injector = tryOpen<UinputInjector>(why);
    }
    if (injector) {
        qCInfo(lcInjector).noquote() << "[Zentile Studio] injecting input through"
                                     << QString::fromUtf8(injector->name().data(), qsizetype(injector->name().size()));
        return injector;
    }
    qCInfo(lcInjector).noquote()
        << QStringLiteral("[Zentile Studio] input injection unavailable (%1). To enable it, run the studio in an "
                          "X11 session, or let your user write to /dev/uinput: load the uinput module and add a "
                          "udev rule such as KERNEL==\"uinput\", GROUP=\"input\", MODE=\"0660\" with your user "
                          "in the input group.")
               .arg(QString::fromStdString(why));
    return std::make_unique<UnavailableInjector>(why);
}

} // namespace zentile::injector
