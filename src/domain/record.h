#pragma once

// The records of the layer document (layer, widget, action, macro step) are each described
// once: their fields in writing order, each with its JSON key, what its absence means, its
// default and its bounds. The tree reader and writer (record_tree.h), the streaming reader
// (record_scan.h) and the text writer (record_text.h) all walk these descriptions, so a
// key, a default or a bound is written down in one place only. Internal to the domain
// library; the descriptions themselves are in records.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zentile::domain::record {

// A JSON key, kept with the forms the text writer puts before a value (`"key":` and
// `,"key":`) so that each member costs it one append.
class Key
{
public:
    static constexpr std::size_t kMaxLength = 28;

    // Keys are the model's own names: no escaping needed, and short.
    constexpr Key(const char *name)
    {
        while (name[m_size] != '\0')
            ++m_size;
        if (m_size > kMaxLength)
            throw "key too long"; // fails the constant evaluation
        m_text[0] = ',';
        m_text[1] = '"';
        for (std::size_t i = 0; i < m_size; ++i)
            m_text[2 + i] = name[i];
        m_text[2 + m_size] = '"';
        m_text[3 + m_size] = ':';
    }

    constexpr std::string_view name() const { return {m_text.data() + 2, m_size}; }
    // `"key":`
    constexpr std::string_view member() const { return {m_text.data() + 1, m_size + 3}; }
    // `,"key":`
    constexpr std::string_view nextMember() const { return {m_text.data(), m_size + 4}; }
    constexpr bool empty() const { return m_size == 0; }

private:
    std::array<char, kMaxLength + 4> m_text{};
    std::size_t m_size = 0;
};

// What an absent or null key reads as, and when the key is written.
enum class Presence {
    required,  // absent or null is a format error; always written
    defaulted, // absent or null reads as the field's default; always written
    nullable,  // absent or null reads as none; none is written as null
    optional,  // absent or null reads as none; none is not written
    nonEmpty,  // absent or null reads as empty; empty is not written
};

// The range an integer read from a document is limited to (values outside are moved to the
// nearer end).
struct Bounds
{
    int64_t min = std::numeric_limits<int64_t>::min();
    int64_t max = std::numeric_limits<int64_t>::max();

    constexpr int64_t clamp(int64_t value) const { return value < min ? min : value > max ? max : value; }
    constexpr bool contains(int64_t value) const { return value >= min && value <= max; }
};

// A scalar field's default; other fields default to empty.
template<typename Value>
using DefaultOf = std::conditional_t<std::is_arithmetic_v<Value> || std::is_enum_v<Value>, Value, std::monostate>;

// One field of a record whose values are built in a Draft (the record itself when it is a
// plain struct).
template<typename Draft, typename Value>
struct Field
{
    using DraftType = Draft;
    using ValueType = Value;

    Key key;
    Value Draft::*member;
    Presence presence = Presence::required;
    DefaultOf<Value> fallback{};
    // Integers: read values are limited to these.
    Bounds bounds{};
    // Integers: values above this are refused on reading with refusal(value) as the message.
    int64_t refusedAbove = std::numeric_limits<int64_t>::max();
    std::string (*refusal)(int64_t value) = nullptr;
    // The older name of the key, read when the key is absent or null; never written.
    std::optional<Key> olderKey{};
    // Lists: how an element is named in messages ("key 3", "steps[3]").
    std::string (*elementName)(std::size_t index) = nullptr;
};

// How a record is held by its parent and built from its draft. Specialised per record:
//   using Draft;                         the plain struct the fields live in
//   static constexpr auto fields;        a tuple of Field, in writing order
//   static constexpr auto readOrder;     (optional) field indices in reading order
//   static constexpr const char *name;   how a value that is no object is named in messages
//   static T build(Draft &&);            the record from a draft read in full
//   static view(const T &);              the draft of a record, for writing
template<typename T>
struct Record;

// Calls f(field) for every field of the record, in writing order.
template<typename R, typename F>
constexpr void forEachField(F &&f)
{
    std::apply([&](const auto &...field) { (f(field), ...); }, R::fields);
}

// Calls f(field) for every field of the record, in reading order.
template<typename R, typename F>
constexpr void forEachFieldRead(F &&f)
{
    if constexpr (requires { R::readOrder; }) {
        static_assert(R::readOrder.size() == std::tuple_size_v<std::decay_t<decltype(R::fields)>>);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (f(std::get<R::readOrder[I]>(R::fields)), ...);
        }(std::make_index_sequence<R::readOrder.size()>{});
    } else {
        forEachField<R>(std::forward<F>(f));
    }
}

// Calls f(std::integral_constant<I>) for every field index, in writing order: for readers
// that keep a slot per field.
template<typename R, typename F>
constexpr void forEachIndex(F &&f)
{
    constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(R::fields)>>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<count>{});
}

template<typename T>
struct IsOptional : std::false_type
{
};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

template<typename T>
struct IsVector : std::false_type
{
};
template<typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type
{
    using Element = T;
};

// Names of an enumeration written as text; specialised per enumeration.
template<typename E>
struct EnumNames;

} // namespace zentile::domain::record
