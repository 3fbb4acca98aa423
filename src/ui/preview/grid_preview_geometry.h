#pragma once

#include "domain/layers/grid_packing.h"

#include <QRectF>
#include <QSizeF>

namespace zentile::ui {

// Where the read-only grid goes in the pane's body: a centred area of at most 720 by 560,
// 24 units of margin inside it, and the largest grid of square cells that fits.
struct GridPreviewGeometry
{
    static constexpr qreal kMaxWidth = 720;
    static constexpr qreal kMaxHeight = 560;
    static constexpr qreal kMargin = 24;
    static constexpr qreal kCellInset = 3;

    QRectF area;
    QRectF grid;
    int columns = 1;
    int rows = 1;
    qreal cellWidth = 0;
    qreal cellHeight = 0;

    static GridPreviewGeometry compute(const QSizeF &body, int columns, int rows);
    QRectF cellRect(int column, int row) const;
    // The empty slot drawn in every cell.
    QRectF slotRect(int column, int row) const;
    // The box of a placed widget, less the inset, where its CellVisual is drawn.
    QRectF widgetRect(const domain::PlacedWidget &placed) const;
};

} // namespace zentile::ui
