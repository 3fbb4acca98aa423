#include "domain/layers/grid_packing.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zentile::domain {

namespace {

// The taken cells of one call, row-major. Layers have at most 8 x 8 cells, which fit the
// inline buffer; bigger grids (only direct callers ask for them) use the heap.
class Occupancy
{
public:
    Occupancy(int columns, int rows)
        : m_columns(static_cast<std::size_t>(columns))
    {
        const std::size_t cells = m_columns * static_cast<std::size_t>(rows);
        if (cells > m_inline.size()) {
            m_heap.assign(cells, 0);
            m_cells = m_heap.data();
        } else {
            m_inline.fill(0);
            m_cells = m_inline.data();
        }
    }
    Occupancy(const Occupancy &) = delete;
    Occupancy &operator=(const Occupancy &) = delete;

    bool isFree(int column, int row, int columnSpan, int rowSpan) const
    {
        for (int r = row; r < row + rowSpan; ++r) {
            const unsigned char *line = lineAt(r);
            for (int c = column; c < column + columnSpan; ++c) {
                if (line[c])
                    return false;
            }
        }
        return true;
    }

    void take(int column, int row, int columnSpan, int rowSpan)
    {
        for (int r = row; r < row + rowSpan; ++r) {
            unsigned char *line = lineAt(r);
            std::fill(line + column, line + column + columnSpan, static_cast<unsigned char>(1));
        }
    }

private:
    unsigned char *lineAt(int row) const { return m_cells + static_cast<std::size_t>(row) * m_columns; }

    std::size_t m_columns;
    std::array<unsigned char, 64> m_inline;
    std::vector<unsigned char> m_heap;
    unsigned char *m_cells = nullptr;
};

class Packer
{
public:
    Packer(int columns, int rows, std::size_t expected)
        : m_columns(columns)
        , m_rows(rows)
        , m_occupancy(columns, rows)
    {
        m_placed.reserve(expected);
    }

    void placeFixed(const SmartKeyPtr &key)
    {
        const int columnSpan = effectiveSpan(key->colSpan(), m_columns);
        const int rowSpan = effectiveSpan(key->rowSpan(), m_rows);
        const int64_t col = *key->col();
        const int64_t row = *key->row();
        // Negative positions come only from foreign documents; they never fit, like an area
        // that sticks out, so such a widget falls back to first fit.
        const bool inside = col >= 0 && row >= 0 && col <= m_columns - columnSpan && row <= m_rows - rowSpan;
        if (inside && m_occupancy.isFree(static_cast<int>(col), static_cast<int>(row), columnSpan, rowSpan))
            place(key, static_cast<int>(col), static_cast<int>(row), columnSpan, rowSpan);
        else
            firstFit(key, columnSpan, rowSpan);
    }

    void placeFloating(const SmartKeyPtr &key)
    {
        firstFit(key, effectiveSpan(key->colSpan(), m_columns), effectiveSpan(key->rowSpan(), m_rows));
    }

    std::vector<PlacedWidget> take() { return std::move(m_placed); }

private:
    static int effectiveSpan(int64_t span, int limit) { return static_cast<int>(std::clamp<int64_t>(span, 1, limit)); }

    void firstFit(const SmartKeyPtr &key, int columnSpan, int rowSpan)
    {
        for (int row = 0; row <= m_rows - rowSpan; ++row) {
            for (int column = 0; column <= m_columns - columnSpan; ++column) {
                if (m_occupancy.isFree(column, row, columnSpan, rowSpan)) {
                    place(key, column, row, columnSpan, rowSpan);
                    return;
                }
            }
        }
        // No room anywhere: the widget is left out and takes no cells.
    }

    void place(const SmartKeyPtr &key, int column, int row, int columnSpan, int rowSpan)
    {
        m_occupancy.take(column, row, columnSpan, rowSpan);
        m_placed.push_back(PlacedWidget{key, column, row, columnSpan, rowSpan});
    }

    int m_columns;
    int m_rows;
    Occupancy m_occupancy;
    std::vector<PlacedWidget> m_placed;
};

} // namespace

std::vector<PlacedWidget> packWidgets(int columns, int rows, const std::vector<SmartKeyPtr> &keys)
{
    if (columns < 1 || rows < 1 || keys.empty())
        return {};
    Packer packer(columns, rows, keys.size());
    for (const SmartKeyPtr &key : keys) {
        if (key && key->hasFixedPosition())
            packer.placeFixed(key);
    }
    for (const SmartKeyPtr &key : keys) {
        if (key && !key->hasFixedPosition())
            packer.placeFloating(key);
    }
    return packer.take();
}

} // namespace zentile::domain
