#include "domain/actions/smart_key_action.h"

#include "domain/format_error.h"
#include "domain/json_reading.h"

#include <stdexcept>
#include <string>

namespace zentile::domain {

using detail::optionalInteger;
using detail::requiredInteger;
using detail::requiredString;

namespace {

constexpr int64_t kDefaultStepDelayMs = 40;

} // namespace

SmartKeyActionPtr SmartKeyAction::fromJson(const Json &json)
{
    detail::requireObject(json, "action");
    const Json *typeValue = detail::member(json, "type");
    if (!typeValue)
        throw FormatError("action: \"type\" is required");
    if (!typeValue->is_string())
        throw FormatError("action: \"type\" must be a string");
    const auto &type = typeValue->get_ref<const std::string &>();
    if (type == "keystroke")
        return KeystrokeAction::fromJson(json);
    if (type == "text")
        return TextBlockAction::fromJson(json);
    if (type == "macro")
        return MacroAction::fromJson(json);
    if (type == "consumer")
        return ConsumerKeyAction::fromJson(json);
    if (type == "noop")
        return NoopAction::instance();
    throw std::invalid_argument("Unknown action type: " + type);
}

// Every kind reader prefixes its messages with "action: " so that a failure inside a
// widget reads as `key 3: action: "keyCode" is required`.
namespace {

template<typename Read>
auto withActionContext(Read read)
{
    try {
        return read();
    } catch (const FormatError &e) {
        throw FormatError(std::string("action: ") + e.what());
    }
}

} // namespace

std::shared_ptr<const KeystrokeAction> KeystrokeAction::fromJson(const Json &json)
{
    detail::requireObject(json, "action");
    return withActionContext([&] {
        const Json &object = json;
        const int64_t keyCode = requiredInteger(object, "keyCode");
        const int64_t modifiers = optionalInteger(object, "modifiers").value_or(0);
        return std::make_shared<const KeystrokeAction>(keyCode, modifiers);
    });
}

Json KeystrokeAction::toJson() const
{
    Json json = Json::object();
    json["type"] = "keystroke";
    json["keyCode"] = m_keyCode;
    json["modifiers"] = m_modifiers;
    return json;
}

std::shared_ptr<const TextBlockAction> TextBlockAction::fromJson(const Json &json)
{
    detail::requireObject(json, "action");
    return withActionContext([&] {
        const Json &object = json;
        return std::make_shared<const TextBlockAction>(requiredString(object, "text"));
    });
}

Json TextBlockAction::toJson() const
{
    Json json = Json::object();
    json["type"] = "text";
    json["text"] = m_text;
    return json;
}

std::shared_ptr<const MacroAction> MacroAction::fromJson(const Json &json)
{
    detail::requireObject(json, "action");
    return withActionContext([&] {
        const Json &object = json;
        const Json *stepsValue = detail::member(object, "steps");
        if (!stepsValue)
            throw FormatError("\"steps\" is required");
        if (!stepsValue->is_array())
            throw FormatError("\"steps\" must be a list");
        std::vector<MacroStep> steps;
        steps.reserve(stepsValue->size());
        std::size_t index = 0;
        for (const Json &step : *stepsValue) {
            const std::string where = "steps[" + std::to_string(index) + "]";
            if (!step.is_object())
                throw FormatError(where + " must be an object");
            try {
                const int64_t modifiers = optionalInteger(step, "modifiers").value_or(0);
                const int64_t keyCode = optionalInteger(step, "keyCode").value_or(0);
                const int64_t delay = optionalInteger(step, "delayAfterMs").value_or(kDefaultStepDelayMs);
                steps.emplace_back(HidReport::oneKey(modifiers, keyCode), delay);
            } catch (const FormatError &e) {
                throw FormatError(where + ": " + e.what());
            }
            ++index;
        }
        return std::make_shared<const MacroAction>(std::move(steps));
    });
}

Json MacroAction::toJson() const
{
    Json steps = Json::array();
    for (const MacroStep &step : m_steps) {
        const auto &usages = step.report().usages();
        Json stepJson = Json::object();
        stepJson["keyCode"] = usages.empty() ? int64_t{0} : usages.front();
        stepJson["modifiers"] = step.report().modifiers();
        stepJson["delayAfterMs"] = step.delayAfterMs();
        steps.push_back(std::move(stepJson));
    }
    Json json = Json::object();
    json["type"] = "macro";
    json["steps"] = std::move(steps);
    return json;
}

std::shared_ptr<const ConsumerKeyAction> ConsumerKeyAction::fromJson(const Json &json)
{
    detail::requireObject(json, "action");
    return withActionContext([&] {
        const Json &object = json;
        return std::make_shared<const ConsumerKeyAction>(requiredInteger(object, "usageId"));
    });
}

Json ConsumerKeyAction::toJson() const
{
    Json json = Json::object();
    json["type"] = "consumer";
    json["usageId"] = m_usageId;
    return json;
}

const std::shared_ptr<const NoopAction> &NoopAction::instance()
{
    static const std::shared_ptr<const NoopAction> shared(new NoopAction);
    return shared;
}

Json NoopAction::toJson() const
{
    Json json = Json::object();
    json["type"] = "noop";
    return json;
}

} // namespace zentile::domain
