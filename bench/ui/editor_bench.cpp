// The layer editor on a full 8 x 8 layer whose keys each carry a 32-step macro, offscreen:
// opening it, selecting one such widget, and one edit in its panel. Prints figures; never
// run as a test.

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/theme/style_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentile;

namespace {

domain::LayerDefinition fullLayer()
{
    domain::LayerDefinition layer;
    layer.id = "custom_bench";
    layer.displayName = "Bench";
    layer.columns = 8;
    layer.rows = 8;
    for (int i = 0; i < 64; ++i) {
        std::vector<domain::MacroStep> steps;
        for (int s = 0; s < 32; ++s)
            steps.emplace_back(domain::HidReport(s % 4, {4 + s % 26}), 20);
        domain::SmartKey::Fields fields;
        fields.label = "M" + std::to_string(i);
        fields.action = std::make_shared<const domain::MacroAction>(std::move(steps));
        fields.col = i % 8;
        fields.row = i / 8;
        layer.keys.push_back(domain::SmartKey::create(std::move(fields)));
    }
    return layer;
}

// The measured steps, each a function of its own so that a profiler can count one alone
// (valgrind --tool=callgrind --toggle-collect='*selectAndSettle*').
[[gnu::noinline]] void selectAndSettle(ui::EditorInteraction &interaction, int index)
{
    interaction.selectIndex(index);
    QCoreApplication::processEvents();
}

[[gnu::noinline]] void clickAndSettle(QAbstractButton *button)
{
    button->click();
    QCoreApplication::processEvents();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Theme::apply(app); // as the studio runs: its style sheet costs time on every widget made
    QTemporaryDir secrets;
    link::LinkServer::Options options;
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = secrets.path();
    link::LinkServer server(options);
    state::LayersController layers(server);
    const domain::LayerDefinition layer = fullLayer();

    constexpr int kRounds = 7;
    std::vector<double> open, select, edit;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ui::EditorScreen screen(layers, layer);
        screen.resize(1280, 800);
        screen.show();
        QCoreApplication::processEvents();
        open.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        selectAndSettle(screen.state().interaction(), round % 64);
        select.push_back(timer.nsecsElapsed() / 1e6);
        if (!screen.keyPanel() || screen.keyPanel()->macroEditor()->stepCount() != 32) {
            std::fprintf(stderr, "the panel did not show 32 steps\n");
            return 1;
        }

        // One edit: a modifier chip of one step (its card made first if not yet).
        auto *chips = screen.keyPanel()->macroEditor()->card(5)->findChild<ui::ModifierChips *>();
        timer.restart();
        clickAndSettle(chips->chip(2));
        edit.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("editor_bench (offscreen, 8x8 layer, 32-step macro on every key, median of %d)\n", kRounds);
    std::printf("  open the editor          %8.1f ms\n", median(open));
    std::printf("  select a 32-step widget  %8.1f ms   (goal <= 30 ms)\n", median(select));
    std::printf("  one edit in its panel    %8.1f ms   (goal <= 10 ms)\n", median(edit));
    return 0;
}
