#pragma once

#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "ui/preview/grid_preview_geometry.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace zentile::ui {

// The read-only grid of one layer: empty slots, then every packed widget's CellVisual.
// Takes no input.
class GridPreview : public QWidget
{
    Q_OBJECT
public:
    explicit GridPreview(QWidget *parent = nullptr);

    void setLayer(std::optional<domain::LayerDefinition> layer);
    const std::vector<domain::PlacedWidget> &placed() const { return m_placed; }
    GridPreviewGeometry geometryFor(const QSizeF &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<domain::LayerDefinition> m_layer;
    std::vector<domain::PlacedWidget> m_placed;
};

} // namespace zentile::ui
