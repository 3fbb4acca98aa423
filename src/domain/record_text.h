#pragma once

// Records written as compact JSON text without a tree, driven by their descriptions
// (records.h): byte for byte what Json::dump() gives for the tree writer's object.
// Internal to the domain library.

#include "domain/json_text.h"
#include "domain/records.h"

namespace zentile::domain::record {

namespace text {

inline void appendName(std::string &out, std::string_view name)
{
    // The model's own names (types, kinds) need no escaping.
    out += '"';
    out += name;
    out += '"';
}

// Nothing to do after a list element.
struct NoHook
{
    void operator()() const {}
};

template<typename T, typename Hook = NoHook>
void appendRecord(std::string &out, const T &record, Hook &&afterElement = {});

// Appends `,"key":` (or `{"key":` for the record's first member) and the value; nothing for
// a value that is not written.
template<typename F, typename Hook>
void append(std::string &out, const F &field, const typename F::DraftType &draft, bool &first, Hook &&afterElement)
{
    using Value = typename F::ValueType;
    const Value &value = draft.*field.member;
    if constexpr (IsOptional<Value>::value) {
        if (!value && field.presence != Presence::nullable)
            return;
    } else if constexpr (std::is_same_v<Value, std::shared_ptr<const Json>>) {
        if (value->empty())
            return;
    }
    if (first) {
        out += '{';
        out += field.key.member();
        first = false;
    } else {
        out += field.key.nextMember();
    }
    if constexpr (std::is_same_v<Value, int64_t>) {
        domain::text::appendInteger(out, value);
    } else if constexpr (std::is_same_v<Value, std::optional<int64_t>>) {
        if (value)
            domain::text::appendInteger(out, *value);
        else
            out += "null";
    } else if constexpr (std::is_same_v<Value, std::string>) {
        domain::text::appendString(out, value);
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
        if (value)
            domain::text::appendString(out, *value);
        else
            out += "null";
    } else if constexpr (std::is_enum_v<Value>) {
        appendName(out, EnumNames<Value>::name(value));
    } else if constexpr (std::is_same_v<Value, std::shared_ptr<const Json>>) {
        out += value->dump();
    } else if constexpr (std::is_same_v<Value, SmartKeyActionPtr>) {
        value->appendJsonText(out);
    } else {
        static_assert(IsVector<Value>::value, "no text writer for this field type");
        using Element = typename IsVector<Value>::Element;
        using ER = ElementRecord<Element>;
        out += '[';
        bool firstElement = true;
        for (const Element &element : value) {
            if (!firstElement)
                out += ',';
            firstElement = false;
            appendRecord(out, ER::deref(element));
            afterElement();
        }
        out += ']';
    }
}

// The members of a draft; `first` tells whether none was written before.
template<typename T, typename Hook>
void appendFields(std::string &out, const typename Record<T>::Draft &draft, bool first, Hook &&afterElement)
{
    forEachField<Record<T>>([&](const auto &field) { append(out, field, draft, first, afterElement); });
    out += first ? "{}" : "}";
}

template<typename T, typename Hook>
void appendRecord(std::string &out, const T &record, Hook &&afterElement)
{
    appendFields<T>(out, Record<T>::view(record), true, afterElement);
}

} // namespace text

// An action object: "type" first, then the kind's fields.
template<typename Action>
void appendAction(std::string &out, const Action &action)
{
    out += '{';
    out += kActionTypeKey.member();
    text::appendName(out, actionTypeName(Action::kKind));
    text::appendFields<Action>(out, action.fields(), false, text::NoHook{});
}

} // namespace zentile::domain::record
