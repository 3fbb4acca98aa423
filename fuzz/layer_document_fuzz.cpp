// Feeds arbitrary bytes to the layer-document reader.
//
// The bytes are the UTF-8 text of a document, as a line from the phone would be: they go
// through LayerDefinition::fromJsonText, which parses them (domain::parseJson: bounded
// nesting, JSON errors become FormatError) and reads the layer. The reader may only
// answer with a layer, FormatError or std::invalid_argument; anything else escapes and
// libFuzzer reports it. A layer that reads must write back, read again to the very same
// document, and pack onto its grid without overlaps or leaving the grid.

#include "domain/format_error.h"
#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace zentile;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "layer_document_fuzz: %s\n", what);
    std::abort();
}

void checkPacking(const domain::LayerDefinition &layer)
{
    const int columns = static_cast<int>(layer.columns);
    const int rows = static_cast<int>(layer.rows);
    const auto placed = domain::packWidgets(columns, rows, layer.keys);
    std::vector<int> cells(static_cast<std::size_t>(columns * rows), 0);
    std::set<const domain::SmartKey *> seen;
    for (const domain::PlacedWidget &widget : placed) {
        if (!seen.insert(widget.key.get()).second)
            fail("a widget was placed twice");
        if (widget.columnSpan < 1 || widget.rowSpan < 1 || widget.column < 0 || widget.row < 0
            || widget.column + widget.columnSpan > columns || widget.row + widget.rowSpan > rows)
            fail("a placed area leaves the grid");
        for (int r = widget.row; r < widget.row + widget.rowSpan; ++r) {
            for (int c = widget.column; c < widget.column + widget.columnSpan; ++c) {
                if (cells[static_cast<std::size_t>(r * columns + c)]++ != 0)
                    fail("two placed areas overlap");
            }
        }
    }
    if (placed.size() > layer.keys.size())
        fail("more widgets placed than given");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    domain::LayerDefinition layer;
    try {
        layer = domain::LayerDefinition::fromJsonText(text);
    } catch (const domain::FormatError &) {
        return 0;
    } catch (const std::invalid_argument &) {
        return 0;
    }

    const std::string written = layer.toJson().dump();
    domain::LayerDefinition again;
    try {
        again = domain::LayerDefinition::fromJsonText(written);
    } catch (const std::exception &) {
        fail("a written document does not read again");
    }
    if (again.toJson().dump() != written)
        fail("a written document reads back differently");
    if (again.keys.size() != layer.keys.size())
        fail("widgets lost on the way back");

    checkPacking(layer);
    return 0;
}
