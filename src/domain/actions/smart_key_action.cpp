/*
 * Reads and writes key actions as JSON, and maps each kind to its "type" text.
 * SmartKeyAction::fromJson goes to record::readAction, which picks the kind by that text, while
 * the fromJson of a single kind goes through readKind with the kind already fixed. Both end in
 * record::readFields, and writing goes back through the record functions. The name table, the
 * ActionKind enum and the record::ActionKinds tuple are indexed by the same number, so their
 * orders must agree.
 */
#include "domain/actions/smart_key_action.h"

#include "domain/format_error.h"
#include "domain/record_text.h"
#include "domain/record_tree.h"

#include <array>
#include <stdexcept>
#include <string>

namespace zentile::domain {

namespace {

constexpr std::array<std::string_view, kActionKindCount> kActionTypeNames{"keystroke", "text", "macro", "consumer",
                                                                          "noop"};

// Every reader of a kind prefixes its messages with "action: " so that a failure inside a
// widget reads as `key 3: action: "keyCode" is required`.
template<typename Read>
auto withActionContext(Read read)
{
    try {
        return read();
    } catch (const FormatError &e) {
        // Only FormatError gains the prefix; other exceptions pass through unchanged.
        throw FormatError(std::string("action: ") + e.what());
    }
}

template<typename Action>
std::shared_ptr<const Action> readKind(const Json &json)
{
    // Stays outside withActionContext, since the check is itself given the name "action".
    detail::requireObject(json, "action");
    return withActionContext([&] {
        return std::make_shared<const Action>(record::readFields<Action>(json));
    });
}

} // namespace

std::string_view actionTypeName(ActionKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // Catches values cast from outside the enum: 4 gives "noop", 5 throws, and a negative value
    // wraps to a huge index and throws too.
    if (index >= kActionTypeNames.size())
        throw std::invalid_argument("not an action kind: " + std::to_string(index));
    return kActionTypeNames[index];
}

SmartKeyActionPtr SmartKeyAction::fromJson(const Json &json)
{
    return record::readAction(json);
}

// The downcast holds because entry K of ActionKinds is the final class derived from this ActionOf.
template<ActionKind K, typename Fields>
Json ActionOf<K, Fields>::toJson() const
{
    using Action = std::tuple_element_t<std::size_t(K), record::ActionKinds>;
    return record::writeAction(static_cast<const Action &>(*this));
}

template<ActionKind K, typename Fields>
void ActionOf<K, Fields>::appendJsonText(std::string &out) const
{
    using Action = std::tuple_element_t<std::size_t(K), record::ActionKinds>;
    record::appendAction(out, static_cast<const Action &>(*this));
}

// The member bodies above are visible only here, so a kind without its line fails to link.
template class ActionOf<ActionKind::keystroke, KeystrokeFields>;
template class ActionOf<ActionKind::text, TextBlockFields>;
template class ActionOf<ActionKind::macro, MacroFields>;
template class ActionOf<ActionKind::consumer, ConsumerKeyFields>;
template class ActionOf<ActionKind::noop, NoopFields>;

std::shared_ptr<const KeystrokeAction> KeystrokeAction::fromJson(const Json &json)
{
    return readKind<KeystrokeAction>(json);
}

std::shared_ptr<const TextBlockAction> TextBlockAction::fromJson(const Json &json)
{
    return readKind<TextBlockAction>(json);
}

std::shared_ptr<const MacroAction> MacroAction::fromJson(const Json &json)
{
    return readKind<MacroAction>(json);
}

std::shared_ptr<const ConsumerKeyAction> ConsumerKeyAction::fromJson(const Json &json)
{
    return readKind<ConsumerKeyAction>(json);
}

const std::shared_ptr<const NoopAction> &NoopAction::instance()
{
    // Plain new, because make_shared cannot reach the private constructor.
    static const std::shared_ptr<const NoopAction> shared(new NoopAction);
    return shared;
}

namespace record {

namespace {

template<std::size_t I>
SmartKeyActionPtr readKindAt(const Json &json)
{
    using Action = std::tuple_element_t<I, ActionKinds>;
    // build() makes the object here, as make_shared would not compile for NoopAction.
    return withActionContext([&] { return Record<Action>::build(readFields<Action>(json)); });
}

} // namespace

SmartKeyActionPtr readAction(const Json &json)
{
    detail::requireObject(json, "action");
    const std::string type = withActionContext([&] {
        const Json *typeValue = detail::member(json, kActionTypeKey.name());
        if (!typeValue)
            throw FormatError(detail::quoted(kActionTypeKey.name()) + " is required");
        if (!typeValue->is_string())
            throw FormatError(detail::quoted(kActionTypeKey.name()) + " must be a string");
        return typeValue->get<std::string>();
    });
    // For "macro" the fold compares keystroke and text, reads with I = 2, then stops.
    SmartKeyActionPtr action;
    // The kinds in their order; the first whose name is the type reads the object.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((type == actionTypeName(ActionKind(I)) ? (action = readKindAt<I>(json), true) : false) || ...);
    }(std::make_index_sequence<kActionKindCount>{});
    // Still null only if no name matched; a bad field has already thrown. Thrown outside
    // withActionContext, so the message has no prefix.
    if (!action)
        throw std::invalid_argument("Unknown action type: " + type);
    return action;
}

} // namespace record

} // namespace zentile::domain
