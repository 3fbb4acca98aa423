/*
 * Paints one layer's grid and describes its cells to assistive tools. setLayer() packs the widgets
 * once; painting and the accessible cells then both use geometryFor() at the current size, so a
 * described cell lies where it is drawn.
 */
#include "ui/preview/grid_preview.h"

#include "ui/cells/cell_accessibility.h"
#include "ui/cells/cell_visual.h"
#include "ui/icons/icon_library.h"
#include "ui/theme/palette.h"

#include <QPainter>

#include <algorithm>

namespace zentile::ui {

namespace {

int clampDimension(int64_t value)
{
    // Limited before narrowing, so a huge 64-bit value can't wrap: 0 becomes 1 and 100 becomes 64.
    return int(std::clamp<int64_t>(value, 1, 64));
}

} // namespace

GridPreview::GridPreview(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The cells first: naming the grid may already create its accessible interface.
    setAccessibleCells(this, [this] {
        // Runs on request and reads the current layer and size, not those at construction.
        std::vector<AccessibleCell> cells;
        const GridPreviewGeometry g = geometryFor(size());
        for (const domain::PlacedWidget &placed : m_placed)
            cells.push_back({cellAccessibleName(*placed.key, iconCatalogName), g.widgetRect(placed).toRect()});
        return cells;
    });
    setAccessibleName(tr("Layer grid"));
}

void GridPreview::setLayer(std::optional<domain::LayerDefinition> layer)
{
    m_layer = std::move(layer);
    // Packs from m_layer, as the argument has been moved from. The limits must match
    // geometryFor(), or widgets would miss the drawn slots.
    m_placed = m_layer ? domain::packWidgets(clampDimension(m_layer->columns), clampDimension(m_layer->rows),
                                             m_layer->keys)
                       : std::vector<domain::PlacedWidget>{};
    update();
}

GridPreviewGeometry GridPreview::geometryFor(const QSizeF &size) const
{
    if (!m_layer)
        return GridPreviewGeometry::compute(size, 1, 1);
    return GridPreviewGeometry::compute(size, clampDimension(m_layer->columns), clampDimension(m_layer->rows));
}

void GridPreview::paintEvent(QPaintEvent *)
{
    if (!m_layer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const GridPreviewGeometry g = geometryFor(size());
    painter.setPen(QPen(Theme::white(0.06), 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.5 keeps the 1-unit line inside the slot.
    for (int row = 0; row < g.rows; ++row)
        for (int column = 0; column < g.columns; ++column)
            painter.drawRoundedRect(g.slotRect(column, row).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    for (const domain::PlacedWidget &placed : m_placed)
        CellVisual(*placed.key, {}).paint(painter, g.widgetRect(placed));
}

} // namespace zentile::ui
