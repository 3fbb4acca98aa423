#pragma once

#include "domain/actions/smart_key_action.h"
#include "domain/json.h"
#include "domain/layers/widget_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zentile::domain {

class SmartKey;
using SmartKeyPtr = std::shared_ptr<const SmartKey>;

// One widget on a layer. Immutable and shared by pointer: the identity of a widget is the
// identity of its object. To change one, take fields(), modify, and build a new key.
class SmartKey
{
public:
    // Everything a widget holds, in declaration order. Spans, positions and colours are
    // kept exactly as given; packing limits spans when it places widgets. Every member has
    // a default, so designated initializers may name just the ones that matter.
    struct Fields
    {
        LayerWidgetType type = LayerWidgetType::key;
        int64_t colSpan = 1;
        int64_t rowSpan = 1;
        std::string label = {};
        std::optional<std::string> subLabel = std::nullopt;
        SmartKeyActionPtr action = NoopAction::instance();
        std::optional<int64_t> backgroundColorValue = std::nullopt; // 32-bit ARGB
        std::optional<int64_t> labelColorValue = std::nullopt;      // 32-bit ARGB
        std::optional<int64_t> icon = std::nullopt; // glyph code point of the icon font
        std::optional<int64_t> col = std::nullopt;  // fixed top-left column, from 0
        std::optional<int64_t> row = std::nullopt;  // fixed top-left row, from 0
        std::shared_ptr<const Json> params = emptyParams(); // a JSON object
    };

    // Throws std::invalid_argument when action is null or params is not a JSON object;
    // a null params pointer stands for the empty map.
    explicit SmartKey(Fields fields);

    static SmartKeyPtr create(Fields fields);

    // The one shared empty parameter map.
    static const std::shared_ptr<const Json> &emptyParams();

    LayerWidgetType type() const { return m_fields.type; }
    int64_t colSpan() const { return m_fields.colSpan; }
    int64_t rowSpan() const { return m_fields.rowSpan; }
    const std::string &label() const { return m_fields.label; }
    const std::optional<std::string> &subLabel() const { return m_fields.subLabel; }
    const SmartKeyActionPtr &action() const { return m_fields.action; }
    std::optional<int64_t> backgroundColorValue() const { return m_fields.backgroundColorValue; }
    std::optional<int64_t> labelColorValue() const { return m_fields.labelColorValue; }
    std::optional<int64_t> icon() const { return m_fields.icon; }
    std::optional<int64_t> col() const { return m_fields.col; }
    std::optional<int64_t> row() const { return m_fields.row; }
    const std::shared_ptr<const Json> &params() const { return m_fields.params; }

    // A copy of all fields, for building a changed key.
    const Fields &fields() const { return m_fields; }

    // Has both col and row, so packing tries to keep it at that cell.
    bool hasFixedPosition() const { return m_fields.col.has_value() && m_fields.row.has_value(); }

    // A new key equal to this one but fixed at (col, row). Action and params are shared.
    SmartKeyPtr withPosition(int64_t col, int64_t row) const;

    // Integers under "up", "down", "left", "right" of params, or nothing when absent or
    // null. Any other value type throws FormatError.
    std::optional<int64_t> paramUp() const;
    std::optional<int64_t> paramDown() const;
    std::optional<int64_t> paramLeft() const;
    std::optional<int64_t> paramRight() const;
    // The integer under "modifiers", or 0 when absent or null; other types throw FormatError.
    int64_t paramModifiers() const;

    // Reads one widget object; throws FormatError (or std::invalid_argument for an unknown
    // action type, unchanged) on the first bad key.
    static SmartKeyPtr fromJson(const Json &json);
    // Keys in the fixed order: type, colSpan, rowSpan, label, subLabel, action,
    // backgroundColorValue, labelColorValue, icon, then col/row when present, then params
    // when not empty. Absent subLabel, colours and icon are written as null.
    Json toJson() const;

private:
    std::optional<int64_t> paramInteger(const char *name) const;

    Fields m_fields;
};

} // namespace zentile::domain
