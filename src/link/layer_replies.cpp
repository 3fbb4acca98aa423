/*
 * Builds request lines for the phone and turns its reply lines into layers, summaries or
 * exceptions. Each reader first scans the reply without building a tree, which serves the plain
 * successful case. When that scan gives up for whatever reason, its partial output is dropped and
 * the same line is parsed again as a tree, and this second pass decides between a result and the
 * exact error. The scan therefore never has to explain a failure.
 */
#include "link/layer_replies.h"

#include "domain/format_error.h"
#include "domain/json_scan.h"
#include "domain/link_protocol.h"
#include "domain/layers/layer_scan.h"
#include "link/link_exception.h"

#include <string>
#include <string_view>

namespace zentile::link {
namespace {

using domain::Json;
namespace protocol = domain::protocol;
namespace scan = domain::scan;

// Only a view: the line's buffer must outlive the returned value.
std::string_view textOf(QByteArrayView line)
{
    return std::string_view(line.data(), std::size_t(line.size()));
}

// Null counts as missing. The returned reference points into `reply` and lives no longer than it.
const Json &requiredMember(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        throw domain::FormatError(std::string("the phone's reply has no \"") + key + "\"");
    return *it;
}

// Reads a reply object without a tree: "ok" must be true and `member` is called for the
// member named `name` (the last one, when the name comes twice; it must leave `found` set
// when the value read); everything else is checked and passed over. False for anything
// the tree path answers differently, or that it answers with an error.
template<typename Member>
bool readSuccessfulReply(QByteArrayView line, std::string_view name, bool &found, Member &&member)
{
    // Starts false, so a reply without "ok" is left to the tree path, just like one whose "ok" is
    // false.
    bool ok = false;
    found = false;
    const bool read = scan::readDocument(textOf(line), [&](scan::Value &root) {
        // The number handed to the scan functions grows with nesting: 1 for the root, 2 for its
        // members' values, 3 for a list entry, 4 for that entry's members.
        return scan::members(root, 1, [&](std::string_view key, scan::Value &value) {
            if (key == protocol::key::kOk)
                return scan::boolean(value, ok);
            if (key == name) {
                bool null = false;
                if (!scan::isNull(value, null))
                    return false;
                // Cleared for each occurrence, so a null after a good value cancels it. A null
                // passes the scan itself but leaves `found` false, which sends the caller to the
                // tree path.
                found = false;
                return null || member(value);
            }
            return scan::skip(value, 2);
        });
    });
    return read && ok && found;
}

bool readSummary(scan::Value &value, LayerSummary &summary)
{
    // Optionals tell a missing member from an empty or false one: an id of "" is accepted, an
    // absent id is not.
    std::optional<std::string> id;
    std::optional<std::string> displayName;
    std::optional<bool> custom;
    bool hidden = false;
    const bool read = scan::members(value, 3, [&](std::string_view key, scan::Value &member) {
        // id, displayName and custom must not be null; hidden may be.
        if (key == protocol::key::kId || key == protocol::key::kDisplayName) {
            std::string text;
            if (!scan::string(member, text))
                return false;
            (key == protocol::key::kId ? id : displayName) = std::move(text);
            return true;
        }
        if (key == protocol::key::kCustom) {
            bool flag = false;
            if (!scan::boolean(member, flag))
                return false;
            custom = flag;
            return true;
        }
        if (key == protocol::key::kHidden) {
            bool null = false;
            if (!scan::isNull(member, null))
                return false;
            // Reset first, so that a null leaves the layer visible even after an earlier true.
            hidden = false;
            return null || scan::boolean(member, hidden);
        }
        return scan::skip(member, 4);
    });
    if (!read || !id || !displayName || !custom)
        return false;
    // `summary` is written only once the whole entry has passed, so a failed read leaves it
    // untouched.
    summary.id = QString::fromUtf8(id->data(), qsizetype(id->size()));
    summary.displayName = QString::fromUtf8(displayName->data(), qsizetype(displayName->size()));
    summary.custom = *custom;
    summary.hidden = hidden;
    return true;
}

// Created on first use and destroyed at program exit.
Q_GLOBAL_STATIC(QThreadPool, replyReaders)

} // namespace

QThreadPool *replyReaderPool()
{
    QThreadPool *pool = replyReaders();
    // With a single thread, replies handed to the pool are read one at a time, never in parallel.
    pool->setMaxThreadCount(1);
    return pool;
}

QByteArray requestLine(const Json &request)
{
    QByteArray line = QByteArray::fromStdString(request.dump());
    // JSON text escapes line breaks inside strings, so this LF is what ends the request.
    line.append('\n');
    return line;
}

Json parseReply(QByteArrayView line)
{
    Json reply = domain::parseJson(textOf(line));
    // The callers look members up by key, so an array or a bare number is turned away here.
    if (!reply.is_object())
        throw domain::FormatError("the phone's reply is not a JSON object");
    return reply;
}

// Returns only for a boolean true; "ok":"true" as a string counts as failure. A LinkException
// carries the phone's own error, so {"ok":false,"error":"bad_secret"} throws one with bad_secret,
// while a FormatError means the error member itself is malformed.
void checkReply(const Json &reply)
{
    if (const auto ok = reply.find(protocol::key::kOk); ok != reply.end() && ok->is_boolean() && ok->get<bool>())
        return;
    const auto error = reply.find(protocol::key::kError);
    if (error == reply.end() || error->is_null())
        throw LinkException(QLatin1String(protocol::error::kUnknown));
    if (!error->is_string())
        throw domain::FormatError(std::string("the phone's \"") + protocol::key::kError + "\" must be a string");
    throw LinkException(QString::fromStdString(error->get_ref<const std::string &>()));
}

domain::LayerDefinition readGetLayerReply(QByteArrayView line)
{
    domain::LayerDefinition layer;
    bool found = false;
    const bool read = readSuccessfulReply(line, protocol::key::kDefinition, found, [&](scan::Value &value) {
        // The type is tested before the layer is scanned, and `found` must be set here because
        // readSuccessfulReply relies on it.
        found = scan::isType(value, simdjson::ondemand::json_type::object) && scan::layer(value, 2, layer);
        return found;
    });
    if (read)
        return layer;

    const Json reply = parseReply(line);
    // Comes before the member lookup, so a refusal surfaces as the phone's error and not as a
    // missing definition.
    checkReply(reply);
    const Json &definition = requiredMember(reply, protocol::key::kDefinition);
    if (!definition.is_object())
        throw domain::FormatError(std::string("the phone's \"") + protocol::key::kDefinition + "\" must be a JSON object");
    return domain::LayerDefinition::fromJson(definition);
}

std::vector<LayerSummary> readListLayersReply(QByteArrayView line)
{
    std::vector<LayerSummary> summaries;
    bool found = false;
    const bool read = readSuccessfulReply(line, protocol::key::kLayers, found, [&](scan::Value &value) {
        // Drops entries gathered from an earlier member of the same name, so that only the last
        // list counts.
        summaries.clear();
        found = scan::elements(value, 2, [&](scan::Value &entry) {
            LayerSummary summary;
            // One unreadable entry fails the whole scan; no entry is skipped silently.
            if (!readSummary(entry, summary))
                return false;
            summaries.push_back(std::move(summary));
            return true;
        });
        return found;
    });
    if (read)
        return summaries;

    const Json reply = parseReply(line);
    checkReply(reply);
    const Json &layers = requiredMember(reply, protocol::key::kLayers);
    if (!layers.is_array())
        throw domain::FormatError(std::string("the phone's \"") + protocol::key::kLayers + "\" must be an array");
    // A fresh vector, since `summaries` may hold entries from the abandoned scan.
    std::vector<LayerSummary> result;
    result.reserve(layers.size());
    for (const Json &entry : layers)
        result.push_back(LayerSummary::fromJson(entry));
    return result;
}

QByteArray putLayerRequest(const domain::LayerDefinition &definition)
{
    // Written straight into the line that goes out: a document of megabytes is not
    // copied from one buffer into another.
    static const std::string kStart = std::string("{\"") + protocol::key::kCmd + "\":\"" + protocol::command::kPutLayer
        + "\",\"" + protocol::key::kDefinition + "\":";
    QByteArray line;
    // The 2 is for the closing brace and LF. The size is an estimate; appending still grows the
    // buffer when it falls short.
    line.reserve(qsizetype(kStart.size() + definition.approximateJsonTextSize() + 2));
    line.append(kStart.data(), qsizetype(kStart.size()));
    definition.writeJsonText([&line](std::string_view piece) { line.append(piece.data(), qsizetype(piece.size())); });
    // Closes the object that kStart opened and ends the line.
    line += "}\n";
    return line;
}

} // namespace zentile::link
