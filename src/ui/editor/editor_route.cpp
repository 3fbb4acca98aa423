// The editor as the page the shell opens for an EditorRoute.
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h" // completes the editor's panel pointer
#include "ui/routes/screen_registry.h"

namespace zentile::ui {

namespace {

ZENTILE_SCREEN(EditorRoute, [](const EditorRoute &route, const ScreenContext &context, QWidget *parent) -> QWidget * {
    auto *editor = new EditorScreen(context.services.layers, route.layer, parent);
    QObject::connect(editor, &EditorScreen::closed, editor, [close = context.close](bool) {
        if (close)
            close();
    });
    return editor;
});

} // namespace

} // namespace zentile::ui
