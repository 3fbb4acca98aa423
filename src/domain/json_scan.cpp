/*
 * Reads simdjson On-Demand values into strings, integers, booleans or a Json tree, and answers
 * false for a value it refuses. A simdjson get() returns an error code, so a true condition around
 * it is the failure branch. Values are consumed in text order by one forward-moving parser, so
 * type() is asked before a value is read, and a key is taken before its value. The parser and the
 * text buffer belong to the thread and are reused by each document read on it.
 */
#include "domain/json_scan.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace zentile::domain::scan {

namespace detail {

// Reusing the parser keeps its internal buffers from one document to the next. It serves one
// document at a time: starting another on the same thread invalidates the values of the first, so
// a callback of readDocument() must not call readDocument() again.
simdjson::ondemand::parser &threadParser()
{
    thread_local simdjson::ondemand::parser parser;
    return parser;
}

simdjson::padded_string_view padded(std::string_view text)
{
    thread_local std::vector<char> buffer;
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    // The buffer only grows, so after a long text it still holds old bytes behind a shorter one.
    // That is why the padding is written anew right after the text on each call. The returned view
    // lasts until the next call.
    if (buffer.size() < needed)
        buffer.resize(needed);
    // An empty view may have a null data pointer, which memcpy must not get even for zero bytes.
    if (!text.empty())
        std::memcpy(buffer.data(), text.data(), text.size());
    // Readers that look ahead in the raw text stop at the first byte that is not theirs.
    std::memset(buffer.data() + text.size(), ' ', simdjson::SIMDJSON_PADDING);
    return simdjson::padded_string_view(buffer.data(), text.size(), buffer.size());
}

} // namespace detail

namespace {

using simdjson::ondemand::json_type;
using simdjson::ondemand::number_type;

} // namespace

bool key(simdjson::ondemand::field &field, std::string_view &out)
{
    // Most keys hold no escape: then the raw text between the quotes is the key, and the
    // parser has already checked it is UTF-8 without control characters.
    const char *const begin = field.key().raw();
    const char *end = begin;
    while (*end != '"' && *end != '\\')
        ++end;
    // Stopping at a backslash as well keeps an escaped quote from passing for the end: in "a\"b"
    // the loop halts after a, and the parser unescapes the whole key below.
    if (*end == '"') {
        out = std::string_view(begin, std::size_t(end - begin));
        return true;
    }
    return !field.unescaped_key().get(out);
}

// The result says whether the value could be judged, and null holds the answer: 5 gives true with
// null false, a broken literal such as nulx gives false.
bool isNull(Value &value, bool &null)
{
    json_type type;
    if (value.type().get(type))
        return false;
    if (type != json_type::null) {
        null = false;
        return true;
    }
    // type() looks at the first letter only; is_null() checks the whole literal.
    return !value.is_null().get(null) && null;
}

bool optionalString(Value &value, std::optional<std::string> &out)
{
    json_type type;
    if (value.type().get(type))
        return false;
    if (type == json_type::null) {
        bool null = false;
        if (value.is_null().get(null) || !null)
            return false;
        out.reset();
        return true;
    }
    // Read into a local first, so out keeps its old content when the string is refused.
    std::string text;
    if (!string(value, text))
        return false;
    out = std::move(text);
    return true;
}

bool string(Value &value, std::string &out)
{
    std::string_view text;
    if (value.get_string().get(text))
        return false;
    // Copied because the view points into the parser's own string buffer, which the next document
    // overwrites.
    out.assign(text);
    return true;
}

bool optionalInteger(Value &value, std::optional<int64_t> &out)
{
    // Most values are plain integers: read at once, and looked at closely only when that fails
    // (a failed read leaves the value where it was).
    int64_t plain = 0;
    if (!value.get_int64().get(plain)) {
        out = plain;
        return true;
    }
    json_type type;
    if (value.type().get(type))
        return false;
    if (type == json_type::null) {
        bool null = false;
        if (value.is_null().get(null) || !null)
            return false;
        out.reset();
        return true;
    }
    if (type != json_type::number)
        return false;
    number_type kind;
    if (value.get_number_type().get(kind))
        return false;
    if (kind == number_type::signed_integer) {
        int64_t integer = 0;
        if (value.get_int64().get(integer))
            return false;
        out = integer;
        return true;
    }
    // Accepted up to 9223372036854775807; one more is refused, since the cast would make it
    // negative.
    if (kind == number_type::unsigned_integer) {
        uint64_t integer = 0;
        if (value.get_uint64().get(integer) || integer > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        out = int64_t(integer);
        return true;
    }
    return false; // a real
}

bool isType(Value &value, json_type expected)
{
    json_type type;
    // A failing type() counts as no match.
    return !value.type().get(type) && type == expected;
}

bool boolean(Value &value, bool &out)
{
    return !value.get_bool().get(out);
}

namespace {

// A number as the tree parser stores it: its sign decides signed or unsigned for integers.
bool number(Value &value, Json &out)
{
    // Asking for the number type does not consume the value, so its token and its number can still
    // be read below.
    number_type kind;
    if (value.get_number_type().get(kind))
        return false;
    if (kind == number_type::floating_point_number) {
        double real = 0;
        if (value.get_double().get(real))
            return false;
        out = real;
        return true;
    }
    const std::string_view token = value.raw_json_token();
    if (token.empty())
        return false;
    // 5 is stored unsigned and -5 signed, the distinction toInteger() relies on when it checks the
    // range.
    if (token.front() == '-') {
        int64_t integer = 0;
        if (value.get_int64().get(integer))
            return false;
        out = integer;
        return true;
    }
    uint64_t integer = 0;
    if (value.get_uint64().get(integer))
        return false;
    out = integer;
    return true;
}

} // namespace

// On-Demand checks scalars only when they are read; a value merely passed over could hide a bad
// number or literal. So each leaf is read here and its result dropped.
bool skip(Value &value, Depth depth)
{
    json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case json_type::object: {
        // Checked for containers only, before descending, which bounds the recursion. In [[1]] the
        // outer array has depth 1, the inner 2, and the number is passed 3 but never tested.
        if (depth > kMaxJsonDepth)
            return false;
        simdjson::ondemand::object object;
        if (value.get_object().get(object))
            return false;
        for (auto member : object) {
            simdjson::ondemand::field field;
            std::string_view name;
            // The order matters: the key is read before the value, even though its name is not
            // used, so that a broken escape in it is noticed.
            if (std::move(member).get(field) || !key(field, name) || !skip(field.value(), depth + 1))
                return false;
        }
        return true;
    }
    case json_type::array: {
        if (depth > kMaxJsonDepth)
            return false;
        simdjson::ondemand::array array;
        if (value.get_array().get(array))
            return false;
        for (auto element : array) {
            Value item;
            if (std::move(element).get(item) || !skip(item, depth + 1))
                return false;
        }
        return true;
    }
    case json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case json_type::number: {
        Json ignored;
        return number(value, ignored);
    }
    case json_type::boolean: {
        bool ignored = false;
        return boolean(value, ignored);
    }
    case json_type::null: {
        bool null = false;
        return isNull(value, null);
    }
    }
    return false;
}

// Takes the same path as skip() but keeps what it reads. On false, out may hold the part built so
// far, so the caller must discard it.
bool tree(Value &value, Depth depth, Json &out)
{
    json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case json_type::object: {
        if (depth > kMaxJsonDepth)
            return false;
        simdjson::ondemand::object object;
        if (value.get_object().get(object))
            return false;
        // A default Json is null, so without this {} would come out as null; the array case does
        // the same for [].
        out = Json::object();
        for (auto member : object) {
            simdjson::ondemand::field field;
            std::string_view name;
            Json item;
            if (std::move(member).get(field) || !key(field, name) || !tree(field.value(), depth + 1, item))
                return false;
            // Like the tree parser: a key given twice keeps its first place and its last value.
            out[std::string(name)] = std::move(item);
        }
        return true;
    }
    case json_type::array: {
        if (depth > kMaxJsonDepth)
            return false;
        simdjson::ondemand::array array;
        if (value.get_array().get(array))
            return false;
        out = Json::array();
        for (auto element : array) {
            Value item;
            Json itemJson;
            if (std::move(element).get(item) || !tree(item, depth + 1, itemJson))
                return false;
            out.push_back(std::move(itemJson));
        }
        return true;
    }
    case json_type::string: {
        std::string text;
        if (!string(value, text))
            return false;
        out = std::move(text);
        return true;
    }
    case json_type::number:
        return number(value, out);
    case json_type::boolean: {
        bool flag = false;
        if (!boolean(value, flag))
            return false;
        out = flag;
        return true;
    }
    case json_type::null: {
        bool null = false;
        if (!isNull(value, null))
            return false;
        out = nullptr;
        return true;
    }
    }
    // Each case above returns, so only a type the switch does not list gets here.
    return false;
}

} // namespace zentile::domain::scan
