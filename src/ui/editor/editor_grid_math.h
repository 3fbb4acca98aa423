#pragma once

// Grid arithmetic shared by the parts of the editor state.

#include "ui/editor/editor_document.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zentile::ui::grid_math {

// Spans and positions come from phone documents unchecked; keep arithmetic on them in int
// range.
inline int saturatedInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

inline int clampedGrid(int64_t value)
{
    return int(std::clamp<int64_t>(value, EditorDocument::kMinGrid, EditorDocument::kMaxGrid));
}

// Half-open ranges [a, a + aLength) and [b, b + bLength) share at least one value. `a` and
// both lengths are small (a grid cell and clamped spans); `b` is a position from the phone,
// so nothing is added to it.
inline bool overlaps(int64_t a, int64_t aLength, int64_t b, int64_t bLength)
{
    return a - bLength < b && b < a + aLength;
}

} // namespace zentile::ui::grid_math
