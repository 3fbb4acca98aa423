// Feeds arbitrary bytes to the layer-document readers.
//
// The bytes are the UTF-8 text of a document, as a line from the phone would be: they go
// through LayerDefinition::fromJsonText, which reads them straight into the model, and
// through the tree readers (domain::parseJson: bounded nesting, JSON errors become
// FormatError; then LayerDefinition::fromJson). Both must give the same layer or the same
// exception with the same message. The reader may only answer with a layer, FormatError
// or std::invalid_argument; anything else escapes and libFuzzer reports it. A layer that
// reads must write back without a tree exactly as its tree dumps, read again (without
// falling back to the tree) to the very same document, and pack onto its grid without
// overlaps or leaving the grid.

#include "domain/format_error.h"
#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/layer_scan.h"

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

// The written layer, or the kind and message of the exception.
template<typename Read>
std::string outcome(Read read)
{
    try {
        return "layer " + read().toJson().dump();
    } catch (const domain::FormatError &e) {
        return std::string("FormatError ") + e.what();
    } catch (const std::invalid_argument &e) {
        return std::string("invalid_argument ") + e.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string fromTree = outcome([&] { return domain::LayerDefinition::fromJson(domain::parseJson(text)); });
    if (outcome([&] { return domain::LayerDefinition::fromJsonText(text); }) != fromTree)
        fail("the text reader and the tree reader disagree");

    domain::LayerDefinition layer;
    try {
        layer = domain::LayerDefinition::fromJsonText(text);
    } catch (const domain::FormatError &) {
        return 0;
    } catch (const std::invalid_argument &) {
        return 0;
    }

    const std::string written = layer.toJsonText();
    if (written != layer.toJson().dump())
        fail("the text writer and the tree dump differ");
    domain::LayerDefinition again;
    const bool readWithoutTree = domain::scan::readDocument(
        written, [&](domain::scan::Value &root) { return domain::scan::layer(root, 1, again); });
    if (!readWithoutTree)
        fail("a written document needs the tree reader");
    if (again.toJsonText() != written)
        fail("a written document reads back differently");
    if (again.keys.size() != layer.keys.size())
        fail("widgets lost on the way back");

    checkPacking(layer);
    return 0;
}
