#include "domain/layers/layer_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zentile::domain::scan {

namespace {

constexpr int64_t kMinGridSize = 1;
constexpr int64_t kMaxGridSize = 8;
constexpr int64_t kDefaultStepDelayMs = 40;

using simdjson::ondemand::json_type;

// A JSON integer as the writer gives it: an optional minus, no leading zero, and at most
// 18 digits (so it fits 64 bits); false, with `at` anywhere, for anything else.
bool plainInteger(const char *&at, int64_t &out)
{
    const bool negative = *at == '-';
    if (negative)
        ++at;
    if (*at < '0' || *at > '9' || (*at == '0' && at[1] >= '0' && at[1] <= '9'))
        return false;
    uint64_t magnitude = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (++digits > 18)
            return false;
        magnitude = magnitude * 10 + uint64_t(*at - '0');
    }
    out = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

bool literal(const char *&at, std::string_view text)
{
    if (std::memcmp(at, text.data(), text.size()) != 0)
        return false;
    at += text.size();
    return true;
}

// A step exactly as this studio writes it, {"keyCode":K,"modifiers":M,"delayAfterMs":D}
// without white space, read from the raw text. Long macros are thousands of such steps, and
// this reads each in a fraction of the time the member-by-member reading takes. The value
// is left unread: the array moves past it. False for any other form, which macroStep reads.
bool plainMacroStep(Value &value, std::vector<MacroStep> &steps)
{
    // The text goes on with the rest of the document and then padding of spaces, so the
    // comparisons stop at its end at the latest.
    const char *at = value.raw_json_token().data();
    int64_t keyCode = 0;
    int64_t modifiers = 0;
    int64_t delay = 0;
    if (!literal(at, R"({"keyCode":)") || !plainInteger(at, keyCode) || !literal(at, R"(,"modifiers":)")
        || !plainInteger(at, modifiers) || !literal(at, R"(,"delayAfterMs":)") || !plainInteger(at, delay) || *at != '}')
        return false;
    steps.emplace_back(HidReport::oneKey(modifiers, keyCode), delay);
    return true;
}

bool macroStep(Value &value, Depth depth, std::vector<MacroStep> &steps)
{
    if (depth <= kMaxJsonDepth && plainMacroStep(value, steps))
        return true;
    std::optional<int64_t> modifiers;
    std::optional<int64_t> keyCode;
    std::optional<int64_t> delay;
    const bool read = members(value, depth, [&](std::string_view name, Value &member) {
        if (name == "keyCode")
            return optionalInteger(member, keyCode);
        if (name == "modifiers")
            return optionalInteger(member, modifiers);
        if (name == "delayAfterMs")
            return optionalInteger(member, delay);
        return skip(member, depth + 1);
    });
    if (!read)
        return false;
    steps.emplace_back(HidReport::oneKey(modifiers.value_or(0), keyCode.value_or(0)), delay.value_or(kDefaultStepDelayMs));
    return true;
}

// The members of every action kind are collected in one pass, since "type" may come last;
// only the kind's own members are used. A member of another kind with the wrong type is
// left to the tree reader, which ignores it.
bool action(Value &value, Depth depth, SmartKeyActionPtr &out)
{
    std::optional<std::string> type;
    std::optional<int64_t> keyCode;
    std::optional<int64_t> modifiers;
    std::optional<int64_t> usageId;
    std::optional<std::string> text;
    std::optional<std::vector<MacroStep>> steps;
    const bool read = members(value, depth, [&](std::string_view name, Value &member) {
        if (name == "type")
            return optionalString(member, type);
        if (name == "keyCode")
            return optionalInteger(member, keyCode);
        if (name == "modifiers")
            return optionalInteger(member, modifiers);
        if (name == "usageId")
            return optionalInteger(member, usageId);
        if (name == "text")
            return optionalString(member, text);
        if (name == "steps") {
            bool null = false;
            if (!isNull(member, null))
                return false;
            if (null) {
                steps.reset();
                return true;
            }
            std::vector<MacroStep> list;
            const bool ok = elements(member, depth + 1, [&](Value &step) {
                return isType(step, json_type::object) && macroStep(step, depth + 2, list);
            });
            steps = std::move(list);
            return ok;
        }
        return skip(member, depth + 1);
    });
    if (!read || !type)
        return false;
    if (*type == "keystroke") {
        if (!keyCode)
            return false;
        out = std::make_shared<const KeystrokeAction>(*keyCode, modifiers.value_or(0));
    } else if (*type == "text") {
        if (!text)
            return false;
        out = std::make_shared<const TextBlockAction>(std::move(*text));
    } else if (*type == "macro") {
        if (!steps)
            return false;
        out = std::make_shared<const MacroAction>(std::move(*steps));
    } else if (*type == "consumer") {
        if (!usageId)
            return false;
        out = std::make_shared<const ConsumerKeyAction>(*usageId);
    } else if (*type == "noop") {
        out = NoopAction::instance();
    } else {
        return false; // the tree reader names the unknown type
    }
    return true;
}

bool widget(Value &value, Depth depth, SmartKeyPtr &out)
{
    SmartKey::Fields fields;
    std::optional<std::string> label;
    std::optional<std::string> typeName;
    std::optional<int64_t> colSpan;
    std::optional<int64_t> flex;
    std::optional<int64_t> rowSpan;
    bool hasAction = false;
    const bool read = members(value, depth, [&](std::string_view name, Value &member) {
        if (name == "label")
            return optionalString(member, label);
        if (name == "subLabel")
            return optionalString(member, fields.subLabel);
        if (name == "action") {
            bool null = false;
            if (!isNull(member, null))
                return false;
            hasAction = !null;
            return null || (isType(member, json_type::object) && action(member, depth + 1, fields.action));
        }
        if (name == "backgroundColorValue")
            return optionalInteger(member, fields.backgroundColorValue);
        if (name == "labelColorValue")
            return optionalInteger(member, fields.labelColorValue);
        if (name == "icon")
            return optionalInteger(member, fields.icon);
        if (name == "col")
            return optionalInteger(member, fields.col);
        if (name == "row")
            return optionalInteger(member, fields.row);
        if (name == "type")
            return optionalString(member, typeName);
        if (name == "colSpan")
            return optionalInteger(member, colSpan);
        if (name == "flex")
            return optionalInteger(member, flex);
        if (name == "rowSpan")
            return optionalInteger(member, rowSpan);
        if (name == "params") {
            bool null = false;
            if (!isNull(member, null))
                return false;
            if (null) {
                fields.params = SmartKey::emptyParams();
                return true;
            }
            Json params;
            if (!isType(member, json_type::object) || !tree(member, depth + 1, params))
                return false;
            fields.params = params.empty() ? SmartKey::emptyParams() : std::make_shared<const Json>(std::move(params));
            return true;
        }
        return skip(member, depth + 1);
    });
    if (!read || !label || !hasAction)
        return false;
    fields.label = std::move(*label);
    if (typeName)
        fields.type = widgetTypeFromName(*typeName).value_or(LayerWidgetType::key);
    fields.colSpan = (colSpan ? colSpan : flex).value_or(1);
    fields.rowSpan = rowSpan.value_or(1);
    out = SmartKey::create(std::move(fields));
    return true;
}

} // namespace

bool layer(Value &value, Depth depth, LayerDefinition &out)
{
    std::optional<int64_t> schemaVersion;
    std::optional<std::string> id;
    std::optional<std::string> displayName;
    std::optional<int64_t> columns;
    std::optional<int64_t> rows;
    std::optional<std::vector<SmartKeyPtr>> keys;
    const bool read = members(value, depth, [&](std::string_view name, Value &member) {
        if (name == "schemaVersion")
            return optionalInteger(member, schemaVersion);
        if (name == "id")
            return optionalString(member, id);
        if (name == "displayName")
            return optionalString(member, displayName);
        if (name == "columns")
            return optionalInteger(member, columns);
        if (name == "rows")
            return optionalInteger(member, rows);
        if (name == "keys") {
            bool null = false;
            if (!isNull(member, null))
                return false;
            if (null) {
                keys.reset();
                return true;
            }
            std::vector<SmartKeyPtr> list;
            const bool ok = elements(member, depth + 1, [&](Value &element) {
                SmartKeyPtr widgetKey;
                if (!isType(element, json_type::object) || !widget(element, depth + 2, widgetKey))
                    return false;
                list.push_back(std::move(widgetKey));
                return true;
            });
            keys = std::move(list);
            return ok;
        }
        return skip(member, depth + 1);
    });
    if (!read || !id || !displayName || !columns || !rows || !keys)
        return false;
    const int64_t version = schemaVersion.value_or(1);
    if (version > LayerDefinition::kCurrentSchemaVersion)
        return false;
    out.schemaVersion = version;
    out.id = std::move(*id);
    out.displayName = std::move(*displayName);
    out.columns = std::clamp(*columns, kMinGridSize, kMaxGridSize);
    out.rows = std::clamp(*rows, kMinGridSize, kMaxGridSize);
    out.keys = std::move(*keys);
    return true;
}

} // namespace zentile::domain::scan
