/*
 * Holds the fixed table behind the widget types: kViews ties each type to its texts, icon, cell
 * painter and key editor page. widgetTypeView() uses the type's number as the row index, and
 * CellVisual::paint() finds its painter that way. The order of the rows therefore matters, and a
 * check at compile time guards it. Texts stay untranslated in the table until widgetTypeText() or
 * widgetTypeSpokenName() is called.
 */
#include "ui/cells/widget_type_view.h"

#include "ui/theme/ui_icon.h"

#include <QCoreApplication>

#include <array>

namespace zentile::ui {

namespace {

using domain::LayerWidgetType;

// The pages are constants at namespace scope because the rows of kViews hold spans, which point at
// these arrays without copying them. QT_TRANSLATE_NOOP marks a text for translation but leaves it
// unchanged.
constexpr ParamControl kSliderPage[] = {
    {.key = "up", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Up")},
    {.key = "down", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Down")},
    {.key = "stepPx", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Pixels per step"), .hint = "24"},
    {.key = "modifiers", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Modifiers")},
};
constexpr ParamControl kJogDialPage[] = {
    {.key = "left", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Left")},
    {.key = "right", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Right")},
    {.key = "detents", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Detents per turn")},
};
constexpr ParamControl kDpadPage[] = {
    {.key = "up", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Up")},
    {.key = "down", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Down")},
    {.key = "left", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Left")},
    {.key = "right", .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Right")},
};
constexpr ParamControl kTrackpadPage[] = {
    {.key = "gain",
     .label = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Cursor gain"),
     .hint = "2.0",
     .helper = QT_TRANSLATE_NOOP("zentile::ui::WidgetParamEditor", "Host pixels moved per phone pixel dragged")},
};

// A new type needs its row at the position of its enum value. The {} that ends some rows is an
// empty span, meaning no editor page.
constexpr std::array<WidgetTypeView, domain::kWidgetTypeCount> kViews{{
    {LayerWidgetType::key, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Key"), icons::kCropSquare,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "key"), &CellVisual::paintKey, {}},
    {LayerWidgetType::slider, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Slider"), icons::kLinearScale,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "slider"), &CellVisual::paintSlider, kSliderPage},
    {LayerWidgetType::jogDial, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Jog dial"), icons::kRadioButtonChecked,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "jog dial"), &CellVisual::paintJogDial, kJogDialPage},
    {LayerWidgetType::dpad, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "D-Pad"), icons::kGamepadOutlined,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "D-pad"), &CellVisual::paintDpad, kDpadPage},
    // A toggle looks exactly like a key: its state is not shown.
    {LayerWidgetType::toggle, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Toggle"), icons::kToggleOn,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "toggle"), &CellVisual::paintKey, {}},
    {LayerWidgetType::label, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Label"), icons::kLabelOutline,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "label"), &CellVisual::paintLabel, {}},
    {LayerWidgetType::trackpad, QT_TRANSLATE_NOOP("zentile::ui::WidgetTypeView", "Trackpad"), icons::kMouseOutlined,
     QT_TRANSLATE_NOOP("zentile::ui::CellVisual", "trackpad"), &CellVisual::paintTrackpad, kTrackpadPage},
}};

constexpr bool rowsInTypeOrder()
{
    for (std::size_t i = 0; i < kViews.size(); ++i) {
        const WidgetTypeView &view = kViews[i];
        // A row left out at the end is filled with zeros and fails here on its null texts. Swapped
        // rows fail on the type: with slider and jog dial exchanged, row 1 would hold type 2.
        if (view.type != LayerWidgetType(i) || !view.text || !view.spokenName || !view.paint)
            return false;
    }
    return true;
}
static_assert(rowsInTypeOrder(), "one row per widget type, in declaration order");

} // namespace

const WidgetTypeView &widgetTypeView(LayerWidgetType type)
{
    // at() checks the index, so a value beyond the last row throws std::out_of_range instead of
    // reading past the table. The returned reference stays valid for the whole run.
    return kViews.at(std::size_t(type));
}

QString widgetTypeText(LayerWidgetType type)
{
    // The context has to match the one marked in the table; otherwise no translation is found and
    // the English source text comes back.
    return QCoreApplication::translate("zentile::ui::WidgetTypeView", widgetTypeView(type).text);
}

QString widgetTypeSpokenName(LayerWidgetType type)
{
    return QCoreApplication::translate("zentile::ui::CellVisual", widgetTypeView(type).spokenName);
}

} // namespace zentile::ui
