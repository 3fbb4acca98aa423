#pragma once

#include "domain/actions/hid_command.h"
#include "domain/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentile::domain {

class SmartKeyAction;
using SmartKeyActionPtr = std::shared_ptr<const SmartKeyAction>;

// What pressing a key on the phone does. Actions are immutable and shared by pointer; two
// actions are the same only when they are the same object. Tell the kinds apart with
// dynamic_cast / std::dynamic_pointer_cast.
class SmartKeyAction
{
public:
    virtual ~SmartKeyAction() = default;

    // A new JSON object with "type" first and the kind's keys in their fixed order.
    virtual Json toJson() const = 0;

    // Reads an action object. Throws FormatError when the value is not an object, "type"
    // is absent, null or not a string, or a key of the kind is missing or mistyped;
    // throws std::invalid_argument("Unknown action type: <type>") for any other type text.
    static SmartKeyActionPtr fromJson(const Json &json);

protected:
    SmartKeyAction() = default;
    SmartKeyAction(const SmartKeyAction &) = default;
    SmartKeyAction &operator=(const SmartKeyAction &) = default;
};

// One key press: keyboard-page usage keyCode with the modifier byte (0 = none).
class KeystrokeAction final : public SmartKeyAction
{
public:
    KeystrokeAction(int64_t keyCode, int64_t modifiers)
        : m_keyCode(keyCode)
        , m_modifiers(modifiers)
    {
    }

    int64_t keyCode() const { return m_keyCode; }
    int64_t modifiers() const { return m_modifiers; }

    Json toJson() const override;
    static std::shared_ptr<const KeystrokeAction> fromJson(const Json &json);

private:
    int64_t m_keyCode;
    int64_t m_modifiers;
};

// The phone types this text.
class TextBlockAction final : public SmartKeyAction
{
public:
    explicit TextBlockAction(std::string text)
        : m_text(std::move(text))
    {
    }

    const std::string &text() const { return m_text; }

    Json toJson() const override;
    static std::shared_ptr<const TextBlockAction> fromJson(const Json &json);

private:
    std::string m_text;
};

// The phone plays the steps in order.
class MacroAction final : public SmartKeyAction
{
public:
    explicit MacroAction(std::vector<MacroStep> steps)
        : m_steps(std::move(steps))
    {
    }

    const std::vector<MacroStep> &steps() const { return m_steps; }

    // Each step is written with the first usage of its report only (0 when it has none).
    Json toJson() const override;
    static std::shared_ptr<const MacroAction> fromJson(const Json &json);

private:
    std::vector<MacroStep> m_steps;
};

// A consumer-page usage: media and system keys.
class ConsumerKeyAction final : public SmartKeyAction
{
public:
    explicit ConsumerKeyAction(int64_t usageId)
        : m_usageId(usageId)
    {
    }

    int64_t usageId() const { return m_usageId; }

    Json toJson() const override;
    static std::shared_ptr<const ConsumerKeyAction> fromJson(const Json &json);

private:
    int64_t m_usageId;
};

// The key does nothing. There is exactly one instance.
class NoopAction final : public SmartKeyAction
{
public:
    static const std::shared_ptr<const NoopAction> &instance();

    Json toJson() const override;

private:
    NoopAction() = default;
};

} // namespace zentile::domain
