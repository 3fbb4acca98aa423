/*
 * Converts records to and from Json objects by walking each record's field tuple and picking the
 * conversion from the field's C++ type at compile time. Reading fills a draft field by field and
 * hands it to the record's build only once every field has passed, so a failure leaves by
 * exception with no record built. Writing runs the other way, from the record's view to one member
 * per field. Lists recurse through the same functions for their elements, and nothing is shared
 * between calls.
 */
#pragma once

// Records read from and written to a Json tree, driven by their descriptions (records.h).
// Reading follows the model's rules: extra keys are ignored, types are strict, and the first
// bad key in reading order ends the reading with a FormatError naming it. Internal to the
// domain library.

#include "domain/format_error.h"
#include "domain/json_reading.h"
#include "domain/records.h"

#include <stdexcept>
#include <string>

namespace zentile::domain::record {

template<typename T>
typename Record<T>::Draft readFields(const Json &object);
SmartKeyActionPtr readAction(const Json &json);

// Reads a record from a value that must be an object.
template<typename T>
auto readRecord(const Json &json)
{
    detail::requireObject(json, Record<T>::name);
    return Record<T>::build(readFields<T>(json));
}

template<typename T>
Json writeRecord(const T &record);

namespace tree {

// One field of `object` into the draft, or a FormatError naming its key.
template<typename F>
void read(const Json &object, const F &field, typename F::DraftType &draft)
{
    using Value = typename F::ValueType;
    const std::string_view key = field.key.name();
    Value &out = draft.*field.member;
    // The older key is looked up only when the newer one gives nothing: {"flex": 3} reads as a
    // colSpan of 3, while {"colSpan": 2, "flex": 3} reads as 2 without flex being examined.
    if constexpr (std::is_same_v<Value, int64_t>) {
        std::optional<int64_t> value = detail::optionalInteger(object, key);
        if (!value && field.olderKey)
            value = detail::optionalInteger(object, field.olderKey->name());
        if (!value) {
            if (field.presence == Presence::required)
                throw FormatError(detail::quoted(key) + " is required");
            value = field.fallback;
        }
        // Tested before clamping, so that a value too large is refused instead of being moved into
        // range. A field that sets refusedAbove must also set refusal, which is called without a
        // null test.
        if (*value > field.refusedAbove)
            throw FormatError(field.refusal(*value));
        out = field.bounds.clamp(*value);
    } else if constexpr (std::is_same_v<Value, std::optional<int64_t>>) {
        out = detail::optionalInteger(object, key);
    } else if constexpr (std::is_same_v<Value, std::string>) {
        out = detail::requiredString(object, key);
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
        out = detail::optionalString(object, key);
    } else if constexpr (std::is_enum_v<Value>) {
        const std::optional<std::string> name = detail::optionalString(object, key);
        // An unknown name and an absent one both end as the fallback, so the unknown name itself
        // is not kept.
        out = name ? EnumNames<Value>::fromName(*name).value_or(field.fallback) : field.fallback;
    } else if constexpr (std::is_same_v<Value, std::shared_ptr<const Json>>) {
        const Json *value = detail::member(object, key);
        if (!value) {
            // The pointer is set even when there are no params, because the writers dereference it
            // without testing it.
            out = SmartKey::emptyParams();
        } else if (!value->is_object()) {
            throw FormatError(detail::quoted(key) + " must be an object");
        } else {
            out = value->empty() ? SmartKey::emptyParams() : std::make_shared<const Json>(*value);
        }
    } else if constexpr (std::is_same_v<Value, SmartKeyActionPtr>) {
        const Json *value = detail::member(object, key);
        if (!value)
            throw FormatError(detail::quoted(key) + " is required");
        out = readAction(*value);
    } else {
        static_assert(IsVector<Value>::value, "no tree reader for this field type");
        using Element = typename IsVector<Value>::Element;
        using Rec = Record<typename ElementRecord<Element>::Type>;
        const Json *value = detail::member(object, key);
        if (!value)
            throw FormatError(detail::quoted(key) + " is required");
        if (!value->is_array())
            throw FormatError(detail::quoted(key) + " must be a list");
        out.clear();
        out.reserve(value->size());
        for (std::size_t index = 0; index < value->size(); ++index) {
            const Json &element = (*value)[index];
            // Thrown outside the try below, so the element's name appears once in the message.
            // List fields must therefore set elementName.
            if (!element.is_object())
                throw FormatError(field.elementName(index) + " must be an object");
            try {
                out.push_back(Rec::build(readFields<typename ElementRecord<Element>::Type>(element)));
            } catch (const FormatError &e) {
                // Puts the element's position before the inner message, as in "key 3: ...". Errors
                // from build are covered too, but only if they are FormatErrors.
                throw FormatError(field.elementName(index) + ": " + e.what());
            }
        }
    }
}

template<typename F>
void write(Json &json, const F &field, const typename F::DraftType &draft)
{
    using Value = typename F::ValueType;
    const std::string key(field.key.name());
    const Value &value = draft.*field.member;
    // An empty nullable field becomes null, while an empty optional one leaves no key at all.
    if constexpr (IsOptional<Value>::value) {
        if (value)
            json[key] = *value;
        else if (field.presence == Presence::nullable)
            json[key] = nullptr;
    } else if constexpr (std::is_enum_v<Value>) {
        json[key] = EnumNames<Value>::name(value);
    } else if constexpr (std::is_same_v<Value, std::shared_ptr<const Json>>) {
        if (!value->empty())
            json[key] = *value;
    } else if constexpr (std::is_same_v<Value, SmartKeyActionPtr>) {
        json[key] = value->toJson();
    } else if constexpr (IsVector<Value>::value) {
        using Element = typename IsVector<Value>::Element;
        using ER = ElementRecord<Element>;
        // Starting from an array makes an empty list come out as [].
        Json list = Json::array();
        for (const Element &element : value)
            list.push_back(writeRecord(ER::deref(element)));
        json[key] = std::move(list);
    } else {
        json[key] = value;
    }
}

} // namespace tree

template<typename T>
typename Record<T>::Draft readFields(const Json &object)
{
    typename Record<T>::Draft draft{};
    // The first throw ends the walk, so readOrder decides which error is seen: a widget with both
    // label and colSpan wrong reports label.
    forEachFieldRead<Record<T>>([&](const auto &field) { tree::read(object, field, draft); });
    return draft;
}

// Adds to the members json already holds, which lets writeAction put the type in beforehand.
template<typename T>
Json writeFields(Json json, const typename Record<T>::Draft &draft)
{
    forEachField<Record<T>>([&](const auto &field) { tree::write(json, field, draft); });
    return json;
}

template<typename T>
Json writeRecord(const T &record)
{
    return writeFields<T>(Json::object(), Record<T>::view(record));
}

// An action object: "type" first, then the kind's fields.
template<typename Action>
Json writeAction(const Action &action)
{
    Json json = Json::object();
    json[std::string(kActionTypeKey.name())] = actionTypeName(Action::kKind);
    return writeFields<Action>(std::move(json), action.fields());
}

} // namespace zentile::domain::record
