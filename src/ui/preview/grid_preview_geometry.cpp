/*
 * Computes the preview grid's position from the body size, then derives cell, slot and widget
 * boxes from the stored origin and cell size.
 */
#include "ui/preview/grid_preview_geometry.h"

namespace zentile::ui {

GridPreviewGeometry GridPreviewGeometry::compute(const QSizeF &body, int columns, int rows)
{
    GridPreviewGeometry g;
    g.columns = qMax(1, columns);
    g.rows = qMax(1, rows);
    const qreal areaWidth = qMax<qreal>(0, qMin(body.width(), kMaxWidth));
    const qreal areaHeight = qMax<qreal>(0, qMin(body.height(), kMaxHeight));
    g.area = QRectF((body.width() - areaWidth) / 2, (body.height() - areaHeight) / 2, areaWidth, areaHeight);
    const QRectF inner = g.area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The tighter direction decides. A 1000 by 800 body with 6 by 4 cells leaves 672 by 512 inside
    // the margins, so the cell is min(112, 128) = 112 and the grid 672 by 448. A body smaller than
    // the margins gives 0, not a negative size.
    const qreal cell = qMax<qreal>(0, qMin(inner.width() / g.columns, inner.height() / g.rows));
    const QSizeF gridSize(cell * g.columns, cell * g.rows);
    g.grid = QRectF(inner.center() - QPointF(gridSize.width() / 2, gridSize.height() / 2), gridSize);
    g.cellWidth = gridSize.width() / g.columns;
    g.cellHeight = gridSize.height() / g.rows;
    return g;
}

QRectF GridPreviewGeometry::cellRect(int column, int row) const
{
    return {grid.left() + column * cellWidth, grid.top() + row * cellHeight, cellWidth, cellHeight};
}

QRectF GridPreviewGeometry::slotRect(int column, int row) const
{
    return cellRect(column, row).adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
}

QRectF GridPreviewGeometry::widgetRect(const domain::PlacedWidget &placed) const
{
    // Spans cover the gaps between their cells; the inset applies just once, at the outer edge.
    const QRectF box(grid.left() + placed.column * cellWidth, grid.top() + placed.row * cellHeight,
                     placed.columnSpan * cellWidth, placed.rowSpan * cellHeight);
    return box.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
}

} // namespace zentile::ui
