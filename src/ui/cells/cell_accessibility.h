#pragma once

// Screen-reader access to grids whose cells are painted, not widgets (the preview's grid,
// the editor's canvas): the grid widget gets one accessible child per cell, with a name,
// the Cell role, its rectangle and whether it is selected.

#include "domain/layers/smart_key.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zentile::ui {

struct AccessibleCell
{
    QString name;
    QRect rect; // in the grid widget's coordinates
    bool selected = false;
};

// The cells as they are drawn now; asked again on every query.
using AccessibleCellsFunction = std::function<std::vector<AccessibleCell>()>;

// Gives `grid` one accessible child per cell that `cells` returns. Call it once, before
// anything creates the grid's accessible interface: first thing in the grid's constructor,
// before setAccessibleName (which may create it).
void setAccessibleCells(QWidget *grid, AccessibleCellsFunction cells);

// What a cell is called: its caption (the label, else the name of its icon from
// `iconName`), then its kind: "Play, key", "Volume, slider", "Jog dial".
QString cellAccessibleName(const domain::SmartKey &key,
                           const std::function<std::optional<QString>(int codePoint)> &iconName = {});

} // namespace zentile::ui
