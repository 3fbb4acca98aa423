// The main window with a long layer list, offscreen, against the simulated phone on loopback:
//  - select a layer with 1000 listed: from the selection to the window repainted;
//  - refresh 1000: from "Refresh" until the new list is on screen, next to the bare
//    listLayers round trip of the same list (the link's share);
//  - resident memory per listed layer: the growth from 10 to 1000 listed layers, divided
//    by the 990 added (the phone's own copies of the layers are included, and small).
// Usage: ui_bench [rounds]   (default 20 selections and 10 refreshes per round)
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"
#include "state/providers.h"
#include "state/state_overrides.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/zentile_studio_app.h"
#include "ui/theme/style_sheet.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zentile;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<tools::PhoneSimulator::Layer> layers(int count)
{
    std::vector<tools::PhoneSimulator::Layer> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        tools::PhoneSimulator::Layer layer;
        layer.definition.id = i % 3 == 0 ? "custom_" + std::to_string(1700000000000LL + i) : "layer_" + std::to_string(i);
        layer.definition.displayName = "Layer number " + std::to_string(i);
        layer.definition.columns = 4;
        layer.definition.rows = 2;
        layer.custom = i % 3 != 2;
        layer.hidden = i % 7 == 0;
        result.push_back(std::move(layer));
    }
    return result;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Runs the event loop until `done` holds or the time is up. Each pass waits for the next
// event, where QTest::qWaitFor sleeps 10 ms between passes: that sleep would be measured
// along with the work, a round trip that needs four passes taking 40 ms on any machine.
template<typename Done>
bool waitUntil(Done &&done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // ends the last wait at the deadline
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

// Lets every posted event (layouts, deferred deletes, repaints) run.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Theme::apply(app); // as the studio runs: its style sheet costs time on every widget made
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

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
    if (!waitUntil([&] { return state.linkServerProvider().serverPort() != 0; }, 5000)) {
        std::fprintf(stderr, "link server did not start\n");
        return 1;
    }

    tools::PhoneSimulator phone;
    phone.setLayers(layers(10));
    auto linking = phone.linkWithPayload(state.linkServerProvider().qrPayload(), QHostAddress(QHostAddress::LocalHost),
                                         QStringLiteral("Bench phone"));
    const auto listed = [&](std::size_t count) {
        return waitUntil([&] {
            const state::LayersState &list = state.layersProvider().state();
            return list.hasData() && list.layers.size() == count && shell.shellState().linkName().has_value();
        }, 20000);
    };
    if (!waitUntil([&] { return linking.isReady(); }, 5000) || !phone.isLinked() || !listed(10)) {
        std::fprintf(stderr, "phone did not link\n");
        return 1;
    }
    settle();
    malloc_trim(0);
    const long rss10 = residentKiB();

    phone.setLayers(layers(1000));
    shell.shellState()._refresh();
    if (!listed(1000)) {
        std::fprintf(stderr, "list of 1000 did not arrive\n");
        return 1;
    }
    settle();
    malloc_trim(0);
    const long rss1000 = residentKiB();

    // Selections alternate between two layers far apart; the preview pane of each fetches its layer.
    const std::vector<state::LayerSummary> summaries = state.layersProvider().state().layers;
    std::vector<double> select;
    for (int i = 0; i < rounds; ++i) {
        const QString id = summaries[i % 2 == 0 ? 1 : 998].id;
        const auto start = Clock::now();
        shell.shellState()._select(id);
        settle();
        select.push_back(ms(Clock::now() - start));
    }

    std::vector<double> refresh;
    std::vector<double> bare;
    for (int i = 0; i < std::max(3, rounds / 2); ++i) {
        auto start = Clock::now();
        QTest::mouseClick(shell.refreshButton(), Qt::LeftButton);
        if (!waitUntil([&] { return state.layersProvider().state().hasData(); }, 20000))
            return 1;
        settle();
        refresh.push_back(ms(Clock::now() - start));

        start = Clock::now();
        auto call = state.linkServerProvider().listLayers();
        if (!waitUntil([&] { return call.isReady(); }, 20000))
            return 1;
        bare.push_back(ms(Clock::now() - start));
    }

    std::printf("ui_bench (offscreen, medians of %d selections and %zu refreshes)\n", rounds, refresh.size());
    std::printf("  select a layer with 1000 listed:   %8.2f ms   (goal <= 16 ms)\n", median(select));
    std::printf("  refresh 1000:                      %8.2f ms   (goal <= 50 ms; bare listLayers %.2f ms)\n",
                median(refresh), median(bare));
    std::printf("  resident memory per listed layer:  %8.2f KiB  (goal <= 4 KB; RSS %ld KiB at 10, %ld KiB at 1000)\n",
                double(rss1000 - rss10) / 990.0, rss10, rss1000);
    return 0;
}
