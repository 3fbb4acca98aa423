#pragma once

#include "domain/actions/hid_command.h"
#include "domain/json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentile::domain {

class SmartKeyAction;
using SmartKeyActionPtr = std::shared_ptr<const SmartKeyAction>;

// The kinds of action, in the order a document's "type" is compared with their names.
enum class ActionKind { keystroke, text, macro, consumer, noop };
inline constexpr std::size_t kActionKindCount = 5;

// "keystroke", "text", "macro", "consumer" or "noop": the "type" of the action's object.
std::string_view actionTypeName(ActionKind kind);

// The fields of each kind, as plain records (named as their JSON keys).
struct KeystrokeFields
{
    int64_t keyCode = 0;
    int64_t modifiers = 0;
};
struct TextBlockFields
{
    std::string text;
};
struct MacroFields
{
    std::vector<MacroStep> steps;
};
struct ConsumerKeyFields
{
    int64_t usageId = 0;
};
struct NoopFields
{
};

// What pressing a key on the phone does. Actions are immutable and shared by pointer; two
// actions are the same only when they are the same object. kind() tells the kinds apart,
// and as<Kind>() gives the action as its kind.
class SmartKeyAction
{
public:
    virtual ~SmartKeyAction() = default;

    ActionKind kind() const { return m_kind; }

    // This action as the kind A (KeystrokeAction, ...), or nullptr when it is another kind.
    template<typename A>
    const A *as() const
    {
        return m_kind == A::kKind ? static_cast<const A *>(this) : nullptr;
    }

    // A new JSON object with "type" first and the kind's keys in their fixed order.
    virtual Json toJson() const = 0;
    // The same object appended to `out` as compact text: byte for byte toJson().dump(), with
    // the same exception for text that is no UTF-8.
    virtual void appendJsonText(std::string &out) const = 0;

    // Reads an action object. Throws FormatError when the value is not an object, "type"
    // is absent, null or not a string, or a key of the kind is missing or mistyped;
    // throws std::invalid_argument("Unknown action type: <type>") for any other type text.
    static SmartKeyActionPtr fromJson(const Json &json);

protected:
    explicit SmartKeyAction(ActionKind kind)
        : m_kind(kind)
    {
    }
    SmartKeyAction(const SmartKeyAction &) = default;
    SmartKeyAction &operator=(const SmartKeyAction &) = default;

private:
    ActionKind m_kind;
};

// An action of kind K holding its fields as the plain record Fields; it reads and writes
// itself from the one description of that record.
template<ActionKind K, typename Fields>
class ActionOf : public SmartKeyAction
{
public:
    static constexpr ActionKind kKind = K;
    using FieldsType = Fields;

    const Fields &fields() const { return m_fields; }

    Json toJson() const final;
    void appendJsonText(std::string &out) const final;

protected:
    explicit ActionOf(Fields fields)
        : SmartKeyAction(K)
        , m_fields(std::move(fields))
    {
    }

private:
    Fields m_fields;
};

// One key press: keyboard-page usage keyCode with the modifier byte (0 = none).
class KeystrokeAction final : public ActionOf<ActionKind::keystroke, KeystrokeFields>
{
public:
    explicit KeystrokeAction(KeystrokeFields fields)
        : ActionOf(fields)
    {
    }
    KeystrokeAction(int64_t keyCode, int64_t modifiers)
        : ActionOf({keyCode, modifiers})
    {
    }

    int64_t keyCode() const { return fields().keyCode; }
    int64_t modifiers() const { return fields().modifiers; }

    static std::shared_ptr<const KeystrokeAction> fromJson(const Json &json);
};

// The phone types this text.
class TextBlockAction final : public ActionOf<ActionKind::text, TextBlockFields>
{
public:
    explicit TextBlockAction(TextBlockFields fields)
        : ActionOf(std::move(fields))
    {
    }
    explicit TextBlockAction(std::string text)
        : ActionOf({std::move(text)})
    {
    }

    const std::string &text() const { return fields().text; }

    static std::shared_ptr<const TextBlockAction> fromJson(const Json &json);
};

// The phone plays the steps in order. Each step is written with the first usage of its
// report only (0 when it has none).
class MacroAction final : public ActionOf<ActionKind::macro, MacroFields>
{
public:
    explicit MacroAction(MacroFields fields)
        : ActionOf(std::move(fields))
    {
    }
    explicit MacroAction(std::vector<MacroStep> steps)
        : ActionOf({std::move(steps)})
    {
    }

    const std::vector<MacroStep> &steps() const { return fields().steps; }

    static std::shared_ptr<const MacroAction> fromJson(const Json &json);
};

// A consumer-page usage: media and system keys.
class ConsumerKeyAction final : public ActionOf<ActionKind::consumer, ConsumerKeyFields>
{
public:
    explicit ConsumerKeyAction(ConsumerKeyFields fields)
        : ActionOf(fields)
    {
    }
    explicit ConsumerKeyAction(int64_t usageId)
        : ActionOf({usageId})
    {
    }

    int64_t usageId() const { return fields().usageId; }

    static std::shared_ptr<const ConsumerKeyAction> fromJson(const Json &json);
};

// The key does nothing. There is exactly one instance.
class NoopAction final : public ActionOf<ActionKind::noop, NoopFields>
{
public:
    static const std::shared_ptr<const NoopAction> &instance();

private:
    NoopAction()
        : ActionOf({})
    {
    }
};

// The writers are made once, in smart_key_action.cpp.
extern template class ActionOf<ActionKind::keystroke, KeystrokeFields>;
extern template class ActionOf<ActionKind::text, TextBlockFields>;
extern template class ActionOf<ActionKind::macro, MacroFields>;
extern template class ActionOf<ActionKind::consumer, ConsumerKeyFields>;
extern template class ActionOf<ActionKind::noop, NoopFields>;

} // namespace zentile::domain
