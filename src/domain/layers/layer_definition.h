#pragma once

#include "domain/json.h"
#include "domain/layers/smart_key.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zentile::domain {

// The grid of every layer is 1 to 8 columns wide and 1 to 8 rows high: a document's values
// are limited to this when read, and the editor offers no more.
inline constexpr int kMinGridSize = 1;
inline constexpr int kMaxGridSize = 8;

// One layer: a page of the phone's grid with its widgets. A value; the widgets inside are
// shared immutable keys, and the order of keys matters for placement.
struct LayerDefinition
{
    // The document version this studio writes; newer ones are refused when read.
    static constexpr int64_t kCurrentSchemaVersion = 2;

    int64_t schemaVersion = kCurrentSchemaVersion;
    std::string id = {};
    std::string displayName = {};
    int64_t columns = 1; // kMinGridSize to kMaxGridSize when read from a document
    int64_t rows = 1;    // likewise
    std::vector<SmartKeyPtr> keys = {};

    // Reads a layer document. A schemaVersion above 2 fails with FormatError
    // "Layer schema v<N> not supported" before anything else is read; other failures are
    // FormatError naming the key, or std::invalid_argument for an unknown action type.
    // columns and rows are limited to the grid sizes. There is never a partial result.
    static LayerDefinition fromJson(const Json &json);

    // Reads a document from text: the same layer, or the same exception, as parseJson
    // followed by fromJson, but read straight into the model without a tree (text the fast
    // reader does not take goes through parseJson and fromJson for the exact error). Any
    // text either gives a layer or throws FormatError / std::invalid_argument.
    static LayerDefinition fromJsonText(std::string_view text);

    // Keys in the fixed order: schemaVersion, id, displayName, columns, rows, keys.
    Json toJson() const;

    // The document as compact text without building a tree: byte for byte toJson().dump(),
    // with the same exceptions (std::invalid_argument for a null key, the JSON library's
    // type_error for text that is no UTF-8). appendJsonText adds it to the end of out.
    std::string toJsonText() const;
    void appendJsonText(std::string &out) const;
    // The same text handed to `write` in pieces, in order, so that a large document goes
    // straight into the caller's own buffer; on an exception the pieces written so far are
    // only part of it. approximateJsonTextSize() is about its length, for reserving room.
    void writeJsonText(const std::function<void(std::string_view)> &write) const;
    std::size_t approximateJsonTextSize() const;
};

} // namespace zentile::domain
