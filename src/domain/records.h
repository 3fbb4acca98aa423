#pragma once

// The layer document's records, each described once (see record.h): macro step, the five
// kinds of action, widget and layer. Reading order is the writing order unless readOrder
// says otherwise (a reader reports the first bad key in reading order). Internal to the
// domain library.

#include "domain/actions/smart_key_action.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/smart_key.h"
#include "domain/layers/widget_types.h"
#include "domain/record.h"

#include <tuple>

namespace zentile::domain::record {

// A macro step as the document has it: one usage, its modifiers, the pause after it.
struct MacroStepFields
{
    int64_t keyCode = 0;
    int64_t modifiers = 0;
    int64_t delayAfterMs = kDefaultStepDelayMs;
};

template<>
struct Record<MacroStep>
{
    using Draft = MacroStepFields;
    static constexpr const char *name = "step";
    static constexpr auto fields = std::tuple{
        Field<Draft, int64_t>{.key = "keyCode", .member = &Draft::keyCode, .presence = Presence::defaulted},
        Field<Draft, int64_t>{.key = "modifiers", .member = &Draft::modifiers, .presence = Presence::defaulted},
        Field<Draft, int64_t>{.key = "delayAfterMs",
                              .member = &Draft::delayAfterMs,
                              .presence = Presence::defaulted,
                              .fallback = kDefaultStepDelayMs},
    };
    static constexpr std::array<std::size_t, 3> readOrder{1, 0, 2}; // modifiers first

    static MacroStep build(Draft &&draft)
    {
        return MacroStep(HidReport::oneKey(draft.modifiers, draft.keyCode), draft.delayAfterMs);
    }
    // A report built by the editor may hold several usages: only the first is written.
    static Draft view(const MacroStep &step)
    {
        const auto usages = step.report().usages();
        return {usages.empty() ? int64_t{0} : usages.front(), step.report().modifiers(), step.delayAfterMs()};
    }
};

// The kinds of action, in the order of ActionKind: "type" is compared with their names in
// this order.
using ActionKinds = std::tuple<KeystrokeAction, TextBlockAction, MacroAction, ConsumerKeyAction, NoopAction>;

template<std::size_t... I>
constexpr bool actionKindsInOrder(std::index_sequence<I...>)
{
    return ((std::tuple_element_t<I, ActionKinds>::kKind == ActionKind(I)) && ...);
}
static_assert(std::tuple_size_v<ActionKinds> == kActionKindCount
                  && actionKindsInOrder(std::make_index_sequence<kActionKindCount>{}),
              "one action class per ActionKind, in its order");

// The fields of an action kind; the action object has "type" before them.
template<typename Action>
struct ActionRecord
{
    using Draft = typename Action::FieldsType;

    static SmartKeyActionPtr build(Draft &&draft)
    {
        if constexpr (Action::kKind == ActionKind::noop)
            return NoopAction::instance();
        else
            return std::make_shared<const Action>(std::move(draft));
    }
    static const Draft &view(const Action &action) { return action.fields(); }
};

// The key that holds an action's kind.
inline constexpr Key kActionTypeKey = "type";

template<>
struct Record<KeystrokeAction> : ActionRecord<KeystrokeAction>
{
    static constexpr auto fields = std::tuple{
        Field<Draft, int64_t>{.key = "keyCode", .member = &Draft::keyCode},
        Field<Draft, int64_t>{.key = "modifiers", .member = &Draft::modifiers, .presence = Presence::defaulted},
    };
};

template<>
struct Record<TextBlockAction> : ActionRecord<TextBlockAction>
{
    static constexpr auto fields = std::tuple{Field<Draft, std::string>{.key = "text", .member = &Draft::text}};
};

inline std::string stepName(std::size_t index)
{
    return "steps[" + std::to_string(index) + "]";
}

template<>
struct Record<MacroAction> : ActionRecord<MacroAction>
{
    static constexpr auto fields = std::tuple{
        Field<Draft, std::vector<MacroStep>>{.key = "steps", .member = &Draft::steps, .elementName = &stepName},
    };
};

template<>
struct Record<ConsumerKeyAction> : ActionRecord<ConsumerKeyAction>
{
    static constexpr auto fields = std::tuple{Field<Draft, int64_t>{.key = "usageId", .member = &Draft::usageId}};
};

template<>
struct Record<NoopAction> : ActionRecord<NoopAction>
{
    static constexpr auto fields = std::tuple<>{};
};

template<>
struct EnumNames<LayerWidgetType>
{
    static std::string_view name(LayerWidgetType type) { return widgetTypeName(type); }
    static std::optional<LayerWidgetType> fromName(std::string_view name) { return widgetTypeFromName(name); }
};

template<>
struct Record<SmartKey>
{
    using Draft = SmartKey::Fields;
    static constexpr const char *name = "widget";
    static constexpr auto fields = std::tuple{
        // Unknown type names are no error: older and newer phones share the document, and a
        // widget the studio does not know is shown as a plain key.
        Field<Draft, LayerWidgetType>{.key = "type",
                                      .member = &Draft::type,
                                      .presence = Presence::defaulted,
                                      .fallback = LayerWidgetType::key},
        // "flex" is the older name of the column span; "colSpan" wins when both are there.
        Field<Draft, int64_t>{.key = "colSpan",
                              .member = &Draft::colSpan,
                              .presence = Presence::defaulted,
                              .fallback = 1,
                              .olderKey = Key("flex")},
        Field<Draft, int64_t>{.key = "rowSpan", .member = &Draft::rowSpan, .presence = Presence::defaulted, .fallback = 1},
        Field<Draft, std::string>{.key = "label", .member = &Draft::label},
        Field<Draft, std::optional<std::string>>{.key = "subLabel", .member = &Draft::subLabel, .presence = Presence::nullable},
        Field<Draft, SmartKeyActionPtr>{.key = "action", .member = &Draft::action},
        Field<Draft, std::optional<int64_t>>{.key = "backgroundColorValue",
                                             .member = &Draft::backgroundColorValue,
                                             .presence = Presence::nullable},
        Field<Draft, std::optional<int64_t>>{.key = "labelColorValue",
                                             .member = &Draft::labelColorValue,
                                             .presence = Presence::nullable},
        Field<Draft, std::optional<int64_t>>{.key = "icon", .member = &Draft::icon, .presence = Presence::nullable},
        Field<Draft, std::optional<int64_t>>{.key = "col", .member = &Draft::col, .presence = Presence::optional},
        Field<Draft, std::optional<int64_t>>{.key = "row", .member = &Draft::row, .presence = Presence::optional},
        Field<Draft, std::shared_ptr<const Json>>{.key = "params", .member = &Draft::params, .presence = Presence::nonEmpty},
    };
    // Captions and action first, then colours and position, then type, spans and params.
    static constexpr std::array<std::size_t, 12> readOrder{3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2, 11};

    static SmartKeyPtr build(Draft &&draft) { return SmartKey::create(std::move(draft)); }
    static const Draft &view(const SmartKey &key) { return key.fields(); }
};

inline std::string widgetName(std::size_t index)
{
    return "key " + std::to_string(index);
}

inline std::string unsupportedSchema(int64_t version)
{
    return "Layer schema v" + std::to_string(version) + " not supported";
}

template<>
struct Record<LayerDefinition>
{
    using Draft = LayerDefinition;
    static constexpr const char *name = "layer document";
    static constexpr auto fields = std::tuple{
        // The version decides whether anything else can be understood, so it is read first.
        Field<Draft, int64_t>{.key = "schemaVersion",
                              .member = &Draft::schemaVersion,
                              .presence = Presence::defaulted,
                              .fallback = 1,
                              .refusedAbove = LayerDefinition::kCurrentSchemaVersion,
                              .refusal = &unsupportedSchema},
        Field<Draft, std::string>{.key = "id", .member = &Draft::id},
        Field<Draft, std::string>{.key = "displayName", .member = &Draft::displayName},
        Field<Draft, int64_t>{.key = "columns", .member = &Draft::columns, .bounds = {kMinGridSize, kMaxGridSize}},
        Field<Draft, int64_t>{.key = "rows", .member = &Draft::rows, .bounds = {kMinGridSize, kMaxGridSize}},
        Field<Draft, std::vector<SmartKeyPtr>>{.key = "keys", .member = &Draft::keys, .elementName = &widgetName},
    };

    static LayerDefinition build(Draft &&draft) { return std::move(draft); }
    static const Draft &view(const LayerDefinition &layer) { return layer; }
};

// The record type behind a list element: widgets are held by pointer.
template<typename Element>
struct ElementRecord
{
    using Type = Element;
    static const Element &deref(const Element &element) { return element; }
};
template<typename T>
struct ElementRecord<std::shared_ptr<const T>>
{
    using Type = T;
    static const T &deref(const std::shared_ptr<const T> &element) { return *element; }
};

// Throws what the tree writer would throw before any text is written: a null widget.
void checkWritable(const LayerDefinition &layer);

} // namespace zentile::domain::record
