#pragma once

// Tree-free reading of JSON text from outside, for the large and frequent documents: layer
// documents and the phone's replies are read straight into the model with simdjson's
// On-Demand parser instead of building a Json tree first.
//
// Every reader here answers true only when it read the value exactly as the tree readers
// (parseJson, then fromJson) read it, and false for anything else: text that is no JSON,
// nesting deeper than kMaxJsonDepth, a value the tree readers refuse, or one of the rare
// forms this reader leaves to them (a key given twice whose first value has the wrong
// type, an integer beyond 64 bits, an unknown action type). None of them throws a
// FormatError: on false the caller reads the text again with the tree readers, which give
// the one exact error, or the value. So both paths always agree, and the error messages
// exist in one place only.
//
// Include this header only where text is read: simdjson's header is large.

#include "domain/json.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentile::domain::scan {

using Value = simdjson::ondemand::value;

// Depth of a value inside its document: the root container is at depth 1.
using Depth = std::size_t;

// Parses text with this thread's parser and hands the root value to read, which returns
// whether it read it. True when read did and nothing but white space follows the value.
// The text is copied into a padded buffer owned by the thread (the parser reads ahead in
// blocks), so it may be any string_view; the padding is spaces, so a reader looking ahead
// in the raw text (Value::raw_json_token) meets a byte that ends any token there.
template<typename Read>
bool readDocument(std::string_view text, Read &&read);

// The key of one member, unescaped. The view stays valid while the document is read.
bool key(simdjson::ondemand::field &field, std::string_view &out);

// Null: true with `out` left empty. A string: true with the text. Anything else: false.
bool optionalString(Value &value, std::optional<std::string> &out);
bool string(Value &value, std::string &out);
// A JSON integer (no fraction, no exponent) that fits 64 bits signed, or null.
bool optionalInteger(Value &value, std::optional<int64_t> &out);
bool boolean(Value &value, bool &out);
// True when the value is the literal null; false for any other value (which is then left
// unread) or a broken literal.
bool isNull(Value &value, bool &null);

// Walks the value to its end, checking it as the tree parser would; false for JSON the
// tree parser refuses (and for integers beyond 64 bits, which it reads as reals).
bool skip(Value &value, Depth depth);

// The value as a tree, with the tree parser's types (non-negative integers unsigned,
// negative ones signed, reals double), key order, and its rule for keys given twice
// (first place, last value).
bool tree(Value &value, Depth depth, Json &out);

// Calls member(name, value) for every member of an object value in text order; false
// when the value is no object, the text is broken or member returns false. Members are
// read as they come: a key given twice is read twice, and the last reading stays.
template<typename Member>
bool members(Value &value, Depth depth, Member &&member);

// Calls element(value) for every element of an array value in text order; false as for
// members. (Counting the elements first to size a list would walk the array twice: for a
// long macro that costs more than letting the list grow.)
template<typename Element>
bool elements(Value &value, Depth depth, Element &&element);

// Whether the value is of the type (without reading it).
bool isType(Value &value, simdjson::ondemand::json_type expected);

namespace detail {

simdjson::ondemand::parser &threadParser();
// Copies text into this thread's buffer with the padding the parser needs.
simdjson::padded_string_view padded(std::string_view text);

} // namespace detail

template<typename Read>
bool readDocument(std::string_view text, Read &&read)
{
    simdjson::ondemand::document document;
    if (detail::threadParser().iterate(detail::padded(text)).get(document))
        return false;
    Value root;
    if (document.get_value().get(root))
        return false;
    if (!read(root))
        return false;
    // Past the last token the parser reports OUT_OF_BOUNDS; anything else is trailing text.
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

template<typename Member>
bool members(Value &value, Depth depth, Member &&member)
{
    if (depth > kMaxJsonDepth)
        return false;
    simdjson::ondemand::object object;
    if (value.get_object().get(object))
        return false;
    for (auto item : object) {
        simdjson::ondemand::field field;
        std::string_view name;
        if (std::move(item).get(field) || !key(field, name) || !member(name, field.value()))
            return false;
    }
    return true;
}

template<typename Element>
bool elements(Value &value, Depth depth, Element &&element)
{
    if (depth > kMaxJsonDepth)
        return false;
    simdjson::ondemand::array array;
    if (value.get_array().get(array))
        return false;
    for (auto item : array) {
        Value itemValue;
        if (std::move(item).get(itemValue) || !element(itemValue))
            return false;
    }
    return true;
}

} // namespace zentile::domain::scan
