#include "domain/layers/grid_packing.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace zentile::domain {

namespace {

// Taken cells of grids up to 64 cells (every layer: at most 8 x 8) as one bit mask, cell
// (column, row) at bit row * columns + column, so checking an area is one AND.
class BitOccupancy
{
public:
    using Shape = uint64_t; // the area's mask with its top-left cell at bit 0

    explicit BitOccupancy(int columns, int /*rows*/)
        : m_columns(columns)
    {
    }

    Shape shape(int columnSpan, int rowSpan) const
    {
        const uint64_t line = columnSpan >= 64 ? ~uint64_t{0} : (uint64_t{1} << columnSpan) - 1;
        uint64_t mask = 0;
        for (int r = 0; r < rowSpan; ++r)
            mask |= line << (r * m_columns);
        return mask;
    }

    // The area must lie inside the grid, so the shift stays below 64.
    bool isFree(int column, int row, Shape shape) const { return (m_taken & (shape << offset(column, row))) == 0; }
    void take(int column, int row, Shape shape) { m_taken |= shape << offset(column, row); }

    // Index of the first free cell in reading order; no area can start before it.
    int firstFreeCell() const { return std::countr_one(m_taken); }

private:
    int offset(int column, int row) const { return row * m_columns + column; }

    int m_columns;
    uint64_t m_taken = 0;
};

// Taken cells of bigger grids (only direct callers ask for them), one byte per cell.
class ByteOccupancy
{
public:
    struct Shape
    {
        int columnSpan;
        int rowSpan;
    };

    ByteOccupancy(int columns, int rows)
        : m_columns(static_cast<std::size_t>(columns))
        , m_cells(m_columns * static_cast<std::size_t>(rows), 0)
    {
    }

    Shape shape(int columnSpan, int rowSpan) const { return {columnSpan, rowSpan}; }

    int firstFreeCell() const { return 0; }

    bool isFree(int column, int row, Shape shape) const
    {
        for (int r = row; r < row + shape.rowSpan; ++r) {
            const auto line = m_cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * m_columns);
            if (std::any_of(line + column, line + column + shape.columnSpan, [](unsigned char taken) { return taken != 0; }))
                return false;
        }
        return true;
    }

    void take(int column, int row, Shape shape)
    {
        for (int r = row; r < row + shape.rowSpan; ++r) {
            const auto line = m_cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * m_columns);
            std::fill(line + column, line + column + shape.columnSpan, static_cast<unsigned char>(1));
        }
    }

private:
    std::size_t m_columns;
    std::vector<unsigned char> m_cells;
};

template<typename Occupancy>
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
        const auto shape = m_occupancy.shape(columnSpan, rowSpan);
        const int64_t col = *key->col();
        const int64_t row = *key->row();
        // Negative positions come only from foreign documents; they never fit, like an area
        // that sticks out, so such a widget falls back to first fit.
        const bool inside = col >= 0 && row >= 0 && col <= m_columns - columnSpan && row <= m_rows - rowSpan;
        if (inside && m_occupancy.isFree(static_cast<int>(col), static_cast<int>(row), shape))
            place(key, static_cast<int>(col), static_cast<int>(row), columnSpan, rowSpan, shape);
        else
            firstFit(key, columnSpan, rowSpan, shape);
    }

    void placeFloating(const SmartKeyPtr &key)
    {
        const int columnSpan = effectiveSpan(key->colSpan(), m_columns);
        const int rowSpan = effectiveSpan(key->rowSpan(), m_rows);
        firstFit(key, columnSpan, rowSpan, m_occupancy.shape(columnSpan, rowSpan));
    }

    std::vector<PlacedWidget> result() { return std::move(m_placed); }

private:
    using Shape = typename Occupancy::Shape;

    static int effectiveSpan(int64_t span, int limit) { return static_cast<int>(std::clamp<int64_t>(span, 1, limit)); }

    void firstFit(const SmartKeyPtr &key, int columnSpan, int rowSpan, Shape shape)
    {
        // Positions before the first free cell are taken at their top-left; skip them.
        const int start = m_occupancy.firstFreeCell();
        const int startRow = start / m_columns;
        for (int row = startRow; row <= m_rows - rowSpan; ++row) {
            for (int column = row == startRow ? start % m_columns : 0; column <= m_columns - columnSpan; ++column) {
                if (m_occupancy.isFree(column, row, shape)) {
                    place(key, column, row, columnSpan, rowSpan, shape);
                    return;
                }
            }
        }
        // No room anywhere: the widget is left out and takes no cells.
    }

    void place(const SmartKeyPtr &key, int column, int row, int columnSpan, int rowSpan, Shape shape)
    {
        m_occupancy.take(column, row, shape);
        m_placed.push_back(PlacedWidget{key, column, row, columnSpan, rowSpan});
    }

    int m_columns;
    int m_rows;
    Occupancy m_occupancy;
    std::vector<PlacedWidget> m_placed;
};

template<typename Occupancy>
std::vector<PlacedWidget> pack(int columns, int rows, const std::vector<SmartKeyPtr> &keys)
{
    Packer<Occupancy> packer(columns, rows, keys.size());
    for (const SmartKeyPtr &key : keys) {
        if (key && key->hasFixedPosition())
            packer.placeFixed(key);
    }
    for (const SmartKeyPtr &key : keys) {
        if (key && !key->hasFixedPosition())
            packer.placeFloating(key);
    }
    return packer.result();
}

} // namespace

std::vector<PlacedWidget> packWidgets(int columns, int rows, const std::vector<SmartKeyPtr> &keys)
{
    if (columns < 1 || rows < 1 || keys.empty())
        return {};
    if (static_cast<int64_t>(columns) * rows <= 64)
        return pack<BitOccupancy>(columns, rows, keys);
    return pack<ByteOccupancy>(columns, rows, keys);
}

} // namespace zentile::domain
