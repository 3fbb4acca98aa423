#pragma once

#include "domain/layers/smart_key.h"

#include <vector>

namespace zentile::domain {

// Where one widget went: top-left cell from 0 and the spans it covers there (its own spans
// limited to the grid). key is the very object from the input list.
struct PlacedWidget
{
    SmartKeyPtr key = nullptr;
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

// Places widgets on a columns x rows grid without overlaps and without leaving the grid.
// Fixed widgets (both col and row present) first, in list order: each keeps its cell when
// its area fits there and is free, else takes the first free place in reading order.
// Then the floating widgets in list order by first fit. Widgets that find no place are
// left out. A negative col or row never fits, so such a widget is placed by first fit.
// A grid with no cells (columns or rows below 1) places nothing; null keys are skipped.
// Pure: a fresh occupancy grid per call.
std::vector<PlacedWidget> packWidgets(int columns, int rows, const std::vector<SmartKeyPtr> &keys);

} // namespace zentile::domain
