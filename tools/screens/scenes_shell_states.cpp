// The main window in the states a keyboard or a failing phone brings: a preview action
// while it runs and after it failed, the window at its minimum size with a long layer
// name, and the focus ring on the link pill and on a sidebar tile.
#include "domain/link_protocol.h"
#include "scene_registry.h"
#include "studio_fixture.h"

#include "ui/preview/layer_preview_pane.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/layer_list_view.h"
#include "ui/shell/zentile_studio_app.h"

#include <QAbstractButton>

using namespace zentile;

using screens::linkedWindow;
using screens::shellOf;

namespace {

// Layers are selected by id, not by the name shown. This is the same layer that the
// shell-linked-selected scene uses.
const QString kLongNamed = QStringLiteral("custom_1718000000000");

// Selects the long-named custom layer and waits until its grid is on screen.
ui::LayerPreviewPane *selectLongNamed(QWidget &widget, screens::SceneContext &context)
{
    ui::AppShell &shell = shellOf(widget);
    shell.shellState()._select(kLongNamed);
    // The shell hands out its preview under a more general type. The cast gives null if something
    // else is in that place, and callers then have to skip their action.
    auto *pane = qobject_cast<ui::LayerPreviewPane *>(shell.previewPane());
    if (!pane)
        return nullptr;
    // Waits for the grid itself and not merely for the end of loading, so a failed fetch does not
    // count as ready. The actions that follow then start with no layer fetch still open.
    context.waitUntil([pane] { return pane->state().body() == ui::LayerPreviewState::Body::Grid; });
    context.settle();
    return pane;
}

// A window whose phone is kept as the scene's; `act` runs on the selected layer's pane.
screens::Scene actionScene(QString name, QString description,
                           std::function<void(ui::LayerPreviewPane &, tools::PhoneSimulator &, screens::SceneContext &)> act)
{
    // The builder and the later step are separate functions, yet both need the phone. They share
    // this one slot: the builder fills it and the step reads it. It holds null until then, and
    // copies of the scene share the same slot.
    auto phones = std::make_shared<tools::PhoneSimulator *>(nullptr);
    return screens::Scene{std::move(name), std::move(description), screens::kWindowSize,
                          [phones](screens::SceneContext &context) -> std::unique_ptr<QWidget> {
                              screens::LinkedWindow linked = linkedWindow(context);
                              *phones = linked.phone;
                              // The move has to be written out, because a member of a local object
                              // is not moved implicitly on return. In the scenes below,
                              // linkedWindow(context).window belongs to a temporary and moves by
                              // itself.
                              return std::move(linked.window);
                          },
                          [phones, act](QWidget &widget, screens::SceneContext &context) {
                              // If the pane or the phone is null, the action is left out and the
                              // window stays as it is.
                              ui::LayerPreviewPane *pane = selectLongNamed(widget, context);
                              if (pane && *phones)
                                  act(*pane, **phones, context);
                          }};
}

} // namespace

ZENTILE_SCENE(actionScene(QStringLiteral("preview-action-busy"),
                          QStringLiteral("Duplicate pressed, the phone not answering yet: its button disabled"),
                          [](ui::LayerPreviewPane &pane, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // Silence must come before the click, so that the request stays
                              // unanswered and the button stays disabled. As nothing will finish,
                              // the scene settles instead of waiting for a result.
                              phone.setSilent(true);
                              pane.actionButton(ui::PreviewAction::Duplicate)->click();
                              context.settle();
                          }));

ZENTILE_SCENE(actionScene(QStringLiteral("preview-action-failed"),
                          QStringLiteral("Set active refused by the phone (not_found): the notice in plain words"),
                          [](ui::LayerPreviewPane &pane, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // The layer has already been fetched by now, so the next reply is
                              // the one to Set active. Prepared any earlier, the error would hit
                              // the fetch and no grid would appear.
                              phone.failNextReply(QLatin1String(domain::protocol::error::kNotFound));
                              pane.actionButton(ui::PreviewAction::SetActive)->click();
                              // The refusal comes back through the link after the click has
                              // returned, so the notice has to be waited for.
                              context.waitUntil([&pane] { return pane.isShowingNotice(); });
                              context.settle();
                          }));

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("shell-minimum-size"),
    QStringLiteral("the window at its minimum size, 880 x 600, a long layer name selected: icon-only buttons"),
    screens::kMinimumWindowSize,
    [](screens::SceneContext &context) -> std::unique_ptr<QWidget> { return linkedWindow(context).window; },
    [](QWidget &widget, screens::SceneContext &context) { selectLongNamed(widget, context); }});

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("shell-focus-pill"), QStringLiteral("keyboard focus on the link pill: the ring follows its shape"),
    screens::kWindowSize, [](screens::SceneContext &context) -> std::unique_ptr<QWidget> { return linkedWindow(context).window; },
    [](QWidget &widget, screens::SceneContext &context) {
        // Qt gives keyboard focus to a widget only in the active window, so the window is
        // activated before the focus is set.
        widget.activateWindow();
        // The reason tells the widget that the focus came from the keyboard, which a control may
        // use to decide whether to draw its ring.
        shellOf(widget).linkPill()->setFocus(Qt::TabFocusReason);
        context.settle();
    }});

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("shell-focus-tile"),
    QStringLiteral("keyboard focus on the second sidebar tile, the first one selected"), screens::kWindowSize,
    [](screens::SceneContext &context) -> std::unique_ptr<QWidget> { return linkedWindow(context).window; },
    [](QWidget &widget, screens::SceneContext &context) {
        ui::AppShell &shell = shellOf(widget);
        const QModelIndex first = shell.layerModel()->index(0, 0);
        // The id is read from the first row, so the scene does not depend on which layers the
        // phone brings.
        shell.shellState()._select(first.data(ui::LayerListModel::IdRole).toString());
        context.settle();
        widget.activateWindow();
        shell.layerList()->setFocus(Qt::TabFocusReason);
        // Set after the focus, because an item view without a current item may pick one itself
        // when it gains focus. Row 1 is the second tile; the selection made through the shell
        // state stays on row 0, so the picture shows both marks apart. The index comes from the
        // view's own model, as a view cannot use another model's indexes.
        shell.layerList()->setCurrentIndex(shell.layerList()->model()->index(1, 0));
        context.settle();
    }});
