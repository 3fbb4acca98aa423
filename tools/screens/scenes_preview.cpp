// The layer preview pane (every widget type with icons and colours; a failed fetch with
// "Retry"; tall and wide grids) and the icon picker.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "ui/cells/cell_visual.h"
#include "ui/icons/icon_library.h"
#include "ui/preview/layer_preview_pane.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"

#include <QLineEdit>
#include <QPainter>

using namespace zentile;

namespace {

// The content area of the main window (window 1280 wide, sidebar 240).
const QSize kPane(1040, 820);

// Shorthand for a placed widget. An optional left empty stays unset in the fields instead of
// becoming 0. The colours are 64-bit because a value with full alpha does not fit a signed 32-bit
// number: 0xFF1565C0 is 4279592384, above the limit of 2147483647.
domain::SmartKeyPtr widget(domain::LayerWidgetType type, std::string label, int64_t col, int64_t row,
                           int64_t colSpan = 1, int64_t rowSpan = 1, std::optional<int64_t> icon = {},
                           std::optional<int64_t> background = {}, std::optional<int64_t> ink = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = std::move(label);
    fields.col = col;
    fields.row = row;
    fields.colSpan = colSpan;
    fields.rowSpan = rowSpan;
    fields.icon = icon;
    fields.backgroundColorValue = background;
    fields.labelColorValue = ink;
    return domain::SmartKey::create(std::move(fields));
}

tools::PhoneSimulator::Layer showcaseLayer()
{
    using T = domain::LayerWidgetType;
    domain::LayerDefinition layer;
    // The summary in the preview-all-widgets scene repeats this id; change both together, or the
    // pane asks for a layer the phone does not hold.
    layer.id = "custom_1718000000001";
    layer.displayName = "Every widget";
    layer.columns = 6;
    layer.rows = 5;
    // The spans fill the 6 x 5 grid without overlap. Scrub at column 0, row 1 with span 2 x 2
    // takes columns 0 and 1 in rows 1 and 2, so Volume starts at column 2. The touchpad takes rows
    // 3 and 4, and columns 2 to 5 of the last row stay empty.
    layer.keys = {
        widget(T::key, "Esc", 0, 0),
        widget(T::key, "Play", 1, 0, 1, 1, 0xE4CB, 0xFF1565C0, 0xFFFFFFFF),
        widget(T::key, "Terminal", 2, 0, 1, 1, 0xF0589, 0xFF2E7D32),
        widget(T::toggle, "Mute", 3, 0, 1, 1, 0xE3E5, 0xFFB71C1C),
        widget(T::label, "MIXER", 4, 0, 2, 1),
        widget(T::jogDial, "Scrub", 0, 1, 2, 2, {}, 0xFF37474F),
        widget(T::slider, "Volume", 2, 1, 1, 2),
        widget(T::dpad, "", 3, 1, 2, 2, {}, 0xFF4A148C, 0xFFFFD740),
        widget(T::key, "Rec", 5, 1, 1, 1, {}, 0xFFFFC107, 0xFF000000),
        widget(T::key, "Shot", 5, 2, 1, 1, 0xF0710),
        widget(T::trackpad, "Touchpad", 0, 3, 2, 2),
        widget(T::key, "A label far too long for its key", 2, 3, 2, 1),
        widget(T::label, "", 4, 3),
        widget(T::key, "F13", 5, 3),
    };
    return {layer, true, false};
}

tools::PhoneSimulator::Layer gridLayer(std::string id, std::string name, int64_t columns, int64_t rows)
{
    domain::LayerDefinition layer;
    layer.id = std::move(id);
    layer.displayName = std::move(name);
    layer.columns = columns;
    layer.rows = rows;
    // Three cells stay empty at the end: 8 x 2 gives keys 1 to 13, 4 x 2 gives 1 to 5. A grid of
    // three cells or fewer gets no keys, because the signed count is then zero or negative and the
    // loop does not run.
    for (int64_t i = 0; i < columns * rows - 3; ++i) {
        domain::SmartKey::Fields fields;
        fields.label = std::to_string(i + 1);
        // Column and row keep the defaults of Fields, unlike in widget(), so the order in the list
        // is all that is said here about a key's place.
        layer.keys.push_back(domain::SmartKey::create(std::move(fields)));
    }
    return {layer, false, false};
}

// A pane on a simulated phone holding `layers`, showing `summary`; `prepare` runs on the
// phone before the fetch.
std::unique_ptr<QWidget> buildPane(screens::SceneContext &context, std::vector<tools::PhoneSimulator::Layer> layers,
                                   state::LayerSummary summary,
                                   const std::function<void(tools::PhoneSimulator &)> &prepare = {})
{
    state::StateContainer &state = screens::makeSceneState(context);
    // The phone comes back as a plain pointer that this function does not own; null means that
    // linking failed, and the scene then has no widget.
    tools::PhoneSimulator *phone = screens::linkScenePhone(context, state, std::move(layers));
    if (!phone)
        return nullptr;
    // The order matters: failNextReply hits whichever reply comes next. After linking and before
    // setInputs, that is the reply to the layer fetch. An empty function tests as false and is
    // skipped.
    if (prepare)
        prepare(*phone);
    auto pane = std::make_unique<ui::LayerPreviewPane>(state.layersProvider());
    // Outside the main window nothing behind the pane paints the app's background, so it fills
    // itself with its palette's Window colour.
    pane->setAutoFillBackground(true);
    // palette() gives a copy, so the changed colour takes effect only through setPalette.
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, ui::Theme::colors().screenBackground);
    pane->setPalette(palette);
    // The pane learns here which layer to show, so the phone must already be linked and prepared.
    pane->setInputs(summary, 0, {});
    ui::LayerPreviewPane *raw = pane.get();
    // A failed fetch also ends loading, so this one wait serves the scenes with a grid and the one
    // with the error. The raw pointer is used only while the pane is still owned here.
    context.waitUntil([raw] { return !raw->state().isLoading(); });
    return pane;
}

// Cells in the editor's states, large, with a caption under each.
class CellStates : public QWidget
{
public:
    CellStates()
    {
        using T = domain::LayerWidgetType;
        // Like widget(), but without a position or span, because paintEvent gives each cell its
        // box.
        const auto make = [](T type, std::string label, std::optional<int64_t> icon = {},
                             std::optional<int64_t> background = {}) {
            domain::SmartKey::Fields fields;
            fields.type = type;
            fields.label = std::move(label);
            fields.icon = icon;
            fields.backgroundColorValue = background;
            return domain::SmartKey::create(std::move(fields));
        };
        // Options not named keep their defaults, so the empty braces in the first entry mean a
        // plain preview cell. Designated initialisers must follow the order in which the struct
        // declares its members.
        m_cells = {
            {make(T::key, "Esc"), {}, "key, preview"},
            {make(T::key, "Esc"), {.selected = true, .editing = true}, "key, selected"},
            {make(T::key, "Play", 0xE4CB, 0xFF1565C0), {.dragging = true, .editing = true}, "drag image"},
            {make(T::toggle, "Mute"), {.editing = true}, "toggle"},
            {make(T::label, ""), {.editing = true}, "empty label, editor"},
            {make(T::label, ""), {.selected = true, .editing = true}, "empty label, selected"},
            {make(T::label, "SECTION"), {.selected = true, .editing = true}, "label, selected"},
            {make(T::trackpad, "Touchpad"), {.selected = true, .editing = true}, "trackpad, selected"},
            {make(T::jogDial, ""), {.editing = true}, "jog dial"},
            {make(T::slider, ""), {.editing = true}, "slider"},
            {make(T::dpad, ""), {.editing = true}, "D-pad"},
            {make(T::key, "", 0xF0589, 0xFF2E7D32), {.editing = true}, "icon 0xF0589"},
        };
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ui::Theme::colors().screenBackground);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(ui::Theme::font(ui::TextStyle::BodySmall));
        for (size_t i = 0; i < m_cells.size(); ++i) {
            // Integer division and remainder place six cells to a row: index 7 gives column 1, row
            // 1, so its box starts at x = 24 + 136 = 160 and y = 24 + 168 = 192.
            const QRectF box(24 + (i % 6) * 136, 24 + (i / 6) * 168, 112, 112);
            ui::CellVisual(*m_cells[i].key, m_cells[i].options).paint(painter, box);
            // Set again for each caption, because the cell before it was painted with the same
            // painter and may have left another pen.
            painter.setPen(ui::Theme::white(0.6));
            // The caption is 112 + 24 = 136 wide, exactly the column step, so neighbouring
            // captions touch but do not overlap.
            painter.drawText(QRectF(box.left() - 12, box.bottom() + 8, box.width() + 24, 20), Qt::AlignCenter,
                             QString::fromLatin1(m_cells[i].caption));
        }
    }

private:
    struct Cell
    {
        domain::SmartKeyPtr key;
        ui::CellVisualOptions options;
        // A plain pointer without ownership. It suits string literals, which live as long as the
        // program; text built at run time would need a QString here.
        const char *caption;
    };
    std::vector<Cell> m_cells;
};

// An empty optional opens the picker without a current icon.
std::unique_ptr<QWidget> buildIconPicker(std::optional<int> current)
{
    return std::make_unique<ui::IconPickerDialog>(current);
}

} // namespace

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("preview-all-widgets"),
    QStringLiteral("preview of a custom layer with every widget type, icons and custom colours"), kPane,
    [](screens::SceneContext &context) {
        return buildPane(context, {showcaseLayer()},
                         {QStringLiteral("custom_1718000000001"), QStringLiteral("Every widget"), true, false});
    },
    {}});

// The phone does hold the layer, so the error comes from the prepared reply alone. The summary is
// not derived from that layer: its two flags are true here, while gridLayer returns both as false.
ZENTILE_SCENE(screens::Scene{
    QStringLiteral("preview-fetch-failed"),
    QStringLiteral("hidden modified preset whose fetch failed: the error and \"Retry\""), kPane,
    [](screens::SceneContext &context) {
        return buildPane(context, {gridLayer("media", "Media", 4, 2)},
                         {QStringLiteral("media"), QStringLiteral("Media"), true, true},
                         [](tools::PhoneSimulator &phone) { phone.failNextReply(QStringLiteral("layer_missing")); });
    },
    {}});

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("preview-wide-8x2"), QStringLiteral("preview of an 8 x 2 layer: 672 x 168, cells of 84"), kPane,
    [](screens::SceneContext &context) {
        return buildPane(context, {gridLayer("wide", "Wide strip", 8, 2)},
                         {QStringLiteral("wide"), QStringLiteral("Wide strip"), false, false});
    },
    {}});

// This layer and the 8 x 2 one both have 16 cells and 13 keys, so the two scenes differ in shape
// and not in content.
ZENTILE_SCENE(screens::Scene{
    QStringLiteral("preview-tall-2x8"), QStringLiteral("preview of a 2 x 8 layer: 128 x 512, cells of 64"), kPane,
    [](screens::SceneContext &context) {
        return buildPane(context, {gridLayer("tall", "Tall column", 2, 8)},
                         {QStringLiteral("tall"), QStringLiteral("Tall column"), false, false});
    },
    {}});

// The size follows from the cell layout: the sixth box ends at 24 + 5 x 136 + 112 = 816, which
// leaves a margin of 24. The second row's captions end at y = 332. A thirteenth cell would start
// at y = 360, below the picture, so adding one means raising the height.
ZENTILE_SCENE(screens::Scene{QStringLiteral("cell-visual-states"),
                             QStringLiteral("cells large: preview, selected, drag image, placeholders, every face"),
                             QSize(840, 360), [](screens::SceneContext &) { return std::make_unique<CellStates>(); },
                             {}});

// The current icon is the one the Play key uses in the showcase layer.
ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker"), QStringLiteral("icon picker, whole catalog, Play current"),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(0xE4CB); }, {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker-search"), QStringLiteral("icon picker after typing \"cam\""),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(0xE6A8); },
                             [](QWidget &widget, screens::SceneContext &) {
                                 auto &dialog = static_cast<ui::IconPickerDialog &>(widget);
                                 // setText emits textChanged but not textEdited, so it stands for
                                 // typing only as long as the picker filters on the former.
                                 dialog.searchField()->setText(QStringLiteral("cam"));
                             }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("icon-picker-no-match"), QStringLiteral("icon picker, search \"media\""),
                             QSize(488, 560), [](screens::SceneContext &) { return buildIconPicker(std::nullopt); },
                             [](QWidget &widget, screens::SceneContext &) {
                                 auto &dialog = static_cast<ui::IconPickerDialog &>(widget);
                                 dialog.searchField()->setText(QStringLiteral("media"));
                             }});
