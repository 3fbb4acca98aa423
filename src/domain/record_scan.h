#pragma once

// Records read straight from JSON text with simdjson's On-Demand parser, driven by their
// descriptions (records.h). The contract of json_scan.h holds: true only when the record
// was read exactly as the tree reader (record_tree.h) reads it, false for anything else,
// which the caller then reads with the tree reader for the one exact error. Members are read
// in text order into one slot per field; the record is built when the object ends.
// Internal to the domain library; include it only where text is read.

#include "domain/json_scan.h"
#include "domain/records.h"

#include <cstring>

namespace zentile::domain::record::scan {

using domain::scan::Depth;
using domain::scan::Value;
using simdjson::ondemand::json_type;

template<typename T>
bool readFields(Value &value, Depth depth, typename Record<T>::Draft &out);
bool readAction(Value &value, Depth depth, SmartKeyActionPtr &out);

// What a field is read into while the object is walked: the draft's own member for fields
// whose absence reads as empty, an optional beside it for the others (an absent required
// key fails, an absent defaulted one takes the default when the object ends).
template<typename F>
struct Slot
{
    using FieldValue = typename F::ValueType;
    static constexpr bool kDirect =
        IsOptional<FieldValue>::value || std::is_same_v<FieldValue, std::shared_ptr<const Json>>;
    using Type = std::conditional_t<kDirect, std::monostate, std::optional<FieldValue>>;
};

// A JSON integer as the writer gives it: an optional minus, no leading zero, and at most
// 18 digits (so it fits 64 bits); false, with `at` anywhere, for anything else.
inline bool plainInteger(const char *&at, int64_t &out)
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

inline bool literal(const char *&at, std::string_view text)
{
    if (std::memcmp(at, text.data(), text.size()) != 0)
        return false;
    at += text.size();
    return true;
}

template<typename R>
constexpr bool allPlainIntegers()
{
    bool plain = true;
    forEachField<R>([&](const auto &field) {
        using FieldValue = typename std::decay_t<decltype(field)>::ValueType;
        plain = plain && std::is_same_v<FieldValue, int64_t> && !field.olderKey && field.bounds.min == Bounds{}.min
                && field.bounds.max == Bounds{}.max && field.refusal == nullptr;
    });
    return plain;
}

// A record of integers only (a macro step) exactly as this studio writes it, without white
// space and with every field in writing order, read from the raw text: long macros are
// thousands of steps, and this reads each in a fraction of the time the member-by-member
// reading takes. The value is left unread: the array moves past it. False for any other
// form, which the member-by-member reading then reads.
template<typename T>
bool readPlain(Value &value, typename Record<T>::Draft &out)
{
    // The text goes on with the rest of the document and then padding of spaces, so the
    // comparisons stop at its end at the latest.
    const char *at = value.raw_json_token().data();
    bool first = true;
    bool ok = true;
    forEachField<Record<T>>([&](const auto &field) {
        if (!ok)
            return;
        if (first) {
            ok = *at++ == '{' && literal(at, field.key.member());
            first = false;
        } else {
            ok = literal(at, field.key.nextMember());
        }
        ok = ok && plainInteger(at, out.*field.member);
    });
    return ok && *at == '}';
}

namespace detail {

// Reads a member's value into its slot; false when the text or the type is wrong.
template<typename F, typename S>
bool readMember(Value &member, Depth depth, const F &field, typename F::DraftType &draft, S &slot)
{
    using V = typename F::ValueType;
    if constexpr (std::is_same_v<V, int64_t>) {
        return domain::scan::optionalInteger(member, slot);
    } else if constexpr (std::is_same_v<V, std::optional<int64_t>>) {
        return domain::scan::optionalInteger(member, draft.*field.member);
    } else if constexpr (std::is_same_v<V, std::string>) {
        return domain::scan::optionalString(member, slot);
    } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
        return domain::scan::optionalString(member, draft.*field.member);
    } else if constexpr (std::is_enum_v<V>) {
        std::optional<std::string> name;
        if (!domain::scan::optionalString(member, name))
            return false;
        if (name)
            slot = EnumNames<V>::fromName(*name).value_or(field.fallback);
        else
            slot.reset();
        return true;
    } else if constexpr (std::is_same_v<V, std::shared_ptr<const Json>>) {
        bool null = false;
        if (!domain::scan::isNull(member, null))
            return false;
        if (null) {
            draft.*field.member = SmartKey::emptyParams();
            return true;
        }
        Json object;
        if (!domain::scan::isType(member, json_type::object) || !domain::scan::tree(member, depth, object))
            return false;
        draft.*field.member = object.empty() ? SmartKey::emptyParams() : std::make_shared<const Json>(std::move(object));
        return true;
    } else {
        bool null = false;
        if (!domain::scan::isNull(member, null))
            return false;
        if (null) {
            slot.reset();
            return true;
        }
        if constexpr (std::is_same_v<V, SmartKeyActionPtr>) {
            SmartKeyActionPtr action;
            if (!domain::scan::isType(member, json_type::object) || !readAction(member, depth, action))
                return false;
            slot = std::move(action);
            return true;
        } else {
            static_assert(IsVector<V>::value, "no text reader for this field type");
            using Element = typename IsVector<V>::Element;
            using ER = ElementRecord<Element>;
            using Rec = Record<typename ER::Type>;
            V list;
            const bool ok = domain::scan::elements(member, depth, [&](Value &element) {
                typename Rec::Draft elementDraft{};
                if constexpr (allPlainIntegers<Rec>()) {
                    if (depth + 1 <= kMaxJsonDepth && readPlain<typename ER::Type>(element, elementDraft)) {
                        list.push_back(Rec::build(std::move(elementDraft)));
                        return true;
                    }
                    elementDraft = {}; // the plain reading may have stopped half-way
                }
                if (!domain::scan::isType(element, json_type::object)
                    || !readFields<typename ER::Type>(element, depth + 1, elementDraft))
                    return false;
                list.push_back(Rec::build(std::move(elementDraft)));
                return true;
            });
            slot = std::move(list);
            return ok;
        }
    }
}

// The slot's value into the draft when the object has ended; false for a required key
// that was absent or null, or a value the tree reader refuses.
template<typename F, typename S>
bool finish(const F &field, typename F::DraftType &draft, S &slot, const std::optional<int64_t> &older)
{
    using V = typename F::ValueType;
    if constexpr (Slot<F>::kDirect) {
        return true;
    } else if constexpr (std::is_same_v<V, int64_t>) {
        std::optional<int64_t> value = slot ? slot : older;
        if (!value) {
            if (field.presence == Presence::required)
                return false;
            value = field.fallback;
        }
        if (*value > field.refusedAbove)
            return false;
        draft.*field.member = field.bounds.clamp(*value);
        return true;
    } else if constexpr (std::is_enum_v<V>) {
        draft.*field.member = slot.value_or(field.fallback);
        return true;
    } else {
        if (!slot)
            return false; // required
        draft.*field.member = std::move(*slot);
        return true;
    }
}

template<typename Fields>
struct SlotsOf;
template<typename... F>
struct SlotsOf<std::tuple<F...>>
{
    using Type = std::tuple<typename Slot<F>::Type...>;
};
template<typename R>
using Slots = typename SlotsOf<std::decay_t<decltype(R::fields)>>::Type;

// Offers a member to the fields of R: true with `found` set when one of them takes it.
template<typename R>
bool offer(std::string_view name, Value &member, Depth depth, typename R::Draft &draft, Slots<R> &slots,
           std::array<std::optional<int64_t>, std::tuple_size_v<Slots<R>>> &older, bool &found)
{
    bool ok = true;
    forEachIndex<R>([&](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        const auto &field = std::get<I>(R::fields);
        if (found)
            return;
        if (name == field.key.name()) {
            found = true;
            ok = readMember(member, depth, field, draft, std::get<I>(slots));
        } else if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::ValueType, int64_t>) {
            if (field.olderKey && name == field.olderKey->name()) {
                found = true;
                ok = domain::scan::optionalInteger(member, older[I]);
            }
        }
    });
    return ok;
}

template<typename R>
bool finishAll(typename R::Draft &draft, Slots<R> &slots,
               const std::array<std::optional<int64_t>, std::tuple_size_v<Slots<R>>> &older)
{
    bool ok = true;
    forEachIndex<R>([&](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        ok = ok && finish(std::get<I>(R::fields), draft, std::get<I>(slots), older[I]);
    });
    return ok;
}

} // namespace detail

// The members of one object (at `depth` in its text) into a draft of T.
template<typename T>
bool readFields(Value &value, Depth depth, typename Record<T>::Draft &out)
{
    using R = Record<T>;
    detail::Slots<R> slots;
    std::array<std::optional<int64_t>, std::tuple_size_v<detail::Slots<R>>> older{};
    const bool read = domain::scan::members(value, depth, [&](std::string_view name, Value &member) {
        bool found = false;
        if (!detail::offer<R>(name, member, depth + 1, out, slots, older, found))
            return false;
        return found || domain::scan::skip(member, depth + 1);
    });
    return read && detail::finishAll<R>(out, slots, older);
}

} // namespace zentile::domain::record::scan
