// Layer documents as text: read straight into the model, written straight from it.
#include "domain/layers/layer_definition.h"
#include "domain/layers/layer_scan.h"
#include "domain/record_text.h"

#include <stdexcept>

namespace zentile::domain {

LayerDefinition LayerDefinition::fromJsonText(std::string_view text)
{
    LayerDefinition layer;
    if (scan::readDocument(text, [&](scan::Value &root) { return scan::layer(root, 1, layer); }))
        return layer;
    return fromJson(parseJson(text));
}

std::string LayerDefinition::toJsonText() const
{
    std::string out;
    appendJsonText(out);
    return out;
}

void LayerDefinition::appendJsonText(std::string &out) const
{
    record::checkWritable(*this);
    const std::size_t start = out.size();
    out.reserve(start + approximateJsonTextSize());
    try {
        record::text::appendRecord(out, *this);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

void LayerDefinition::writeJsonText(const std::function<void(std::string_view)> &write) const
{
    // Pieces of about this size stay in the cache between being written and being copied.
    constexpr std::size_t kPieceBytes = 32 * 1024;
    record::checkWritable(*this);
    std::string piece;
    piece.reserve(2 * kPieceBytes);
    // The text so far goes out after each widget that fills the piece.
    record::text::appendRecord(piece, *this, [&] {
        if (piece.size() < kPieceBytes)
            return;
        write(piece);
        piece.clear();
    });
    write(piece);
}

// About the size of the written document (a little more for plain text), so that a
// large one is written into one buffer instead of growing it many times.
std::size_t LayerDefinition::approximateJsonTextSize() const
{
    std::size_t size = 128 + id.size() + displayName.size();
    for (const SmartKeyPtr &key : keys) {
        if (!key)
            continue;
        size += 256 + key->label().size() + (key->subLabel() ? key->subLabel()->size() : 0);
        const SmartKeyAction &action = *key->action();
        if (const auto *textBlock = action.as<TextBlockAction>())
            size += textBlock->text().size() + textBlock->text().size() / 8;
        else if (const auto *macro = action.as<MacroAction>())
            size += macro->steps().size() * 56;
    }
    return size;
}

} // namespace zentile::domain
