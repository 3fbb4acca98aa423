// The layer preview pane and the icon picker.
#include "scene_registry.h"

#include "ui/icon_library.h"

#include <QLineEdit>

using namespace zentile;

namespace {

std::unique_ptr<QWidget> buildIconPicker(std::optional<int> current)
{
    return std::make_unique<ui::IconPickerDialog>(current);
}

} // namespace

ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker"), QStringLiteral("icon picker, whole catalog, Play current"),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(0xE4CB); }, {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker-search"), QStringLiteral("icon picker after typing \"cam\""),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(0xE6A8); },
                             [](QWidget &widget, screens::SceneContext &) {
                                 auto &dialog = static_cast<ui::IconPickerDialog &>(widget);
                                 dialog.searchField()->setText(QStringLiteral("cam"));
                             }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker-no-match"), QStringLiteral("icon picker, search \"media\""),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(std::nullopt); },
                             [](QWidget &widget, screens::SceneContext &) {
                                 auto &dialog = static_cast<ui::IconPickerDialog &>(widget);
                                 dialog.searchField()->setText(QStringLiteral("media"));
                             }});
