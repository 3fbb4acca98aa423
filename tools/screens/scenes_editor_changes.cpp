// The layer editor after an import, the notice of widgets that don't fit at the window's
// smallest size, the unapplied look of the selected cell, a
// selected label widget, and the question before a drop pushes a widget off the grid.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/question_dialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;

using screens::idleLayers;

namespace {

domain::SmartKeyPtr key(const char *label, int col, int row, int colSpan = 1, int rowSpan = 1,
                        LayerWidgetType type = LayerWidgetType::key)
{
    SmartKey::Fields fields;
    fields.type = type;
    fields.label = label;
    fields.colSpan = colSpan;
    fields.rowSpan = rowSpan;
    fields.action = type == LayerWidgetType::key ? domain::SmartKeyActionPtr(std::make_shared<const domain::KeystrokeAction>(4, 0))
                                                 : domain::NoopAction::instance();
    fields.col = col;
    fields.row = row;
    return SmartKey::create(std::move(fields));
}

domain::LayerDefinition mediaPreset()
{
    domain::LayerDefinition layer;
    layer.id = "media";
    layer.displayName = "Media Keys";
    layer.columns = 4;
    layer.rows = 3;
    layer.keys = {key("Play", 0, 0), key("Next", 1, 0), key("Prev", 2, 0), key("Pad", 0, 1, 2, 2, LayerWidgetType::trackpad),
                  key("Now playing", 2, 1, 2, 1, LayerWidgetType::label)};
    return layer;
}

// A preset opened, then a file imported into it: the header names the file.
std::unique_ptr<QWidget> buildImported(screens::SceneContext &context)
{
    auto screen = std::make_unique<ui::EditorScreen>(idleLayers(context), mediaPreset());
    domain::LayerDefinition file;
    file.displayName = "Shared keys";
    file.columns = 3;
    file.rows = 2;
    file.keys = {key("Copy", 0, 0), key("Paste", 1, 0), key("Cut", 2, 0), key("Undo", 0, 1)};
    const QString path = QDir(context.scratchDirectory()).filePath(QStringLiteral("shared-keys.json"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(QByteArray::fromStdString(file.toJsonText()));
    out.close();
    if (screen->importFrom(path))
        return nullptr;
    return screen;
}

// A grid made smaller at the window's smallest size, after an import: the notice and the
// header's file name share the title bar with the name field.
std::unique_ptr<QWidget> buildUnplacedMinimum(screens::SceneContext &context)
{
    auto screen = buildImported(context);
    if (!screen)
        return nullptr;
    static_cast<ui::EditorScreen *>(screen.get())->state().document().resize(1, 2);
    return screen;
}

std::unique_ptr<QWidget> buildPreset(screens::SceneContext &context)
{
    return std::make_unique<ui::EditorScreen>(idleLayers(context), mediaPreset());
}

// "Play" selected, its label and colours changed in the panel but not applied.
void editPlayUnapplied(QWidget &widget, screens::SceneContext &context)
{
    auto *screen = static_cast<ui::EditorScreen *>(&widget);
    screen->state().interaction().selectIndex(0);
    context.settle();
    ui::KeyEditorPanel *panel = screen->keyPanel();
    if (!panel)
        return;
    panel->labelField()->selectAll();
    panel->labelField()->insert(QStringLiteral("Pause")); // as typed: the panel hears the edit
    panel->state().draft().backgroundColor = 0xFF3B2F4F;
    panel->state().draft().contentColor = 0xFF00E5FF;
    panel->refresh();
    context.settle();
}

void selectLabelWidget(QWidget &widget, screens::SceneContext &context)
{
    static_cast<ui::EditorScreen *>(&widget)->state().interaction().selectIndex(4);
    context.settle();
}

// The question when a key dropped on a trackpad's corner of a full grid would leave the
// trackpad no place.
std::unique_ptr<QWidget> buildOffGridQuestion(screens::SceneContext &)
{
    const ui::Question question = ui::EditorScreen::offGridQuestion(1);
    auto dialog = std::make_unique<ui::QuestionDialog>(question.title, question.body, question.answers, nullptr);
    dialog->setMinimumWidth(question.minimumWidth);
    dialog->setMaximumWidth(question.maximumWidth);
    return dialog;
}

} // namespace

ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-imported"),
                             QStringLiteral("editor, a file imported into an opened preset: the header names it"),
                             screens::kWindowSize, buildImported, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-imported-minimum"),
                             QStringLiteral("editor at 880 x 600 after an import into a preset"), screens::kMinimumWindowSize,
                             buildImported, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-unplaced-minimum"),
                             QStringLiteral("editor at 880 x 600, widgets that don't fit and an import in the title bar"),
                             screens::kMinimumWindowSize, buildUnplacedMinimum, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-unapplied-preview"),
                             QStringLiteral("editor, the selected cell shows the panel's unapplied label and colours"),
                             screens::kWindowSize, buildPreset, editPlayUnapplied});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-unapplied-preview-minimum"),
                             QStringLiteral("editor at 880 x 600, the selected cell's unapplied look"), screens::kMinimumWindowSize,
                             buildPreset, editPlayUnapplied});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-label-selected"),
                             QStringLiteral("editor, a selected label widget with its outline"), screens::kWindowSize, buildPreset,
                             selectLabelWidget});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-off-grid-question"),
                             QStringLiteral("editor, the question before a drop leaves a widget without a place"),
                             QSize(440, 200), buildOffGridQuestion, {}});
