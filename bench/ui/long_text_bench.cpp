// Texts megabytes long from the phone, offscreen, against the simulated phone on loopback:
// the longest stall of the event loop while the main window lists a layer whose name is
// that long and shows the preview of a layer with a key label that long. The event loop
// turns every millisecond; a stall is the longest gap between two turns, which is how long
// input (and the release of a held key) would wait.
// Usage: long_text_bench [megabytes...]   (default 1 4 15)
#include "domain/actions/smart_key_action.h"
#include "domain/layers/smart_key.h"
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"
#include "state/providers.h"
#include "state/state_overrides.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/zentile_studio_app.h"
#include "ui/theme/style_sheet.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace zentile;

namespace {

tools::PhoneSimulator::Layer layerWith(std::string name, std::string label)
{
    tools::PhoneSimulator::Layer layer;
    layer.definition.id = "custom_1700000000001";
    layer.definition.displayName = std::move(name);
    layer.definition.columns = 4;
    layer.definition.rows = 2;
    domain::SmartKey::Fields fields;
    fields.label = std::move(label);
    fields.action = std::make_shared<const domain::KeystrokeAction>(4, 0);
    layer.definition.keys.push_back(domain::SmartKey::create(std::move(fields)));
    layer.custom = true;
    return layer;
}

// Runs the event loop until `done` holds or the time is up.
template<typename Done>
bool waitUntil(Done &&done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The longest gap between two turns of the event loop while `done` does not yet hold, and
// for `afterMs` after.
template<typename Done>
double longestStallMs(Done &&done, int afterMs = 200)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    waitUntil(done, 60000);
    const qint64 doneAt = clock.elapsed();
    waitUntil([&] { return clock.elapsed() - doneAt > afterMs; }, afterMs + 1000);
    return double(longest);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 4, 15};

    QTemporaryDir secrets;
    state::StateOverrides overrides;
    link::LinkServer::Options options;
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = secrets.path();
    options.heartbeatInterval = std::chrono::milliseconds(600000);
    overrides.linkServerOptions = options;
    overrides.settingsFilePath = secrets.filePath(QStringLiteral("settings.ini"));
    overrides.accessibilityTrusted = true;
    state::StateContainer state(overrides);

    ui::AppShell shell(ui::ScreenServices::of(state));
    shell.resize(1280, 820);
    shell.show();
    if (!waitUntil([&] { return state.linkServerProvider().serverPort() != 0; }, 5000))
        return 1;
    tools::PhoneSimulator phone;
    phone.setLayers({layerWith("Short", "Short")});
    auto linking = phone.linkWithPayload(state.linkServerProvider().qrPayload(), QHostAddress(QHostAddress::LocalHost),
                                         QStringLiteral("Bench phone"));
    if (!waitUntil([&] { return linking.isReady() && state.layersProvider().state().hasData(); }, 10000))
        return 1;

    std::printf("long_text_bench (offscreen; longest event-loop stall, ms)\n");
    for (int megabytes : sizes) {
        const std::string text(size_t(megabytes) * 1024 * 1024, 'W');
        // The sidebar: the list is refreshed with a layer of that name.
        phone.setLayers({layerWith(text, "Short")});
        shell.shellState()._refresh();
        const double list = longestStallMs([&] {
            const state::LayersState &layers = state.layersProvider().state();
            return layers.hasData() && !layers.layers.empty() && layers.layers.front().displayName.size() == qsizetype(text.size());
        });
        // The preview: the layer selected shows a key with a label of that length.
        phone.setLayers({layerWith("Short", text)});
        shell.shellState()._refresh();
        waitUntil([&] {
            const state::LayersState &layers = state.layersProvider().state();
            return layers.hasData() && !layers.layers.empty() && layers.layers.front().displayName == QLatin1String("Short");
        }, 20000);
        // The phone's reply to getLayer and the preview it fills come within these 3 s.
        bool selected = false;
        const double preview = longestStallMs([&] {
            if (!selected) {
                selected = true;
                shell.shellState()._select(QStringLiteral("custom_1700000000001"));
            }
            return true;
        }, 3000);
        std::printf("  %2d MB: name in the sidebar %8.1f   label in the preview %8.1f\n", megabytes, list, preview);
    }
    return 0;
}
