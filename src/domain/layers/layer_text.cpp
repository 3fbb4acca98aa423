// Layer documents as text: read straight into the model, written straight from it.
#include "domain/json_text.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/layer_scan.h"

#include <stdexcept>

namespace zentile::domain {

namespace {

void appendOptionalInteger(std::string &out, const std::optional<int64_t> &value)
{
    if (value)
        text::appendInteger(out, *value);
    else
        out += "null";
}

void appendAction(std::string &out, const SmartKeyAction &action)
{
    if (const auto *keystroke = dynamic_cast<const KeystrokeAction *>(&action)) {
        out += R"({"type":"keystroke","keyCode":)";
        text::appendInteger(out, keystroke->keyCode());
        out += R"(,"modifiers":)";
        text::appendInteger(out, keystroke->modifiers());
        out += '}';
    } else if (const auto *textBlock = dynamic_cast<const TextBlockAction *>(&action)) {
        out += R"({"type":"text","text":)";
        text::appendString(out, textBlock->text());
        out += '}';
    } else if (const auto *macro = dynamic_cast<const MacroAction *>(&action)) {
        out += R"({"type":"macro","steps":[)";
        bool first = true;
        for (const MacroStep &step : macro->steps()) {
            if (!first)
                out += ',';
            first = false;
            const auto &usages = step.report().usages();
            out += R"({"keyCode":)";
            text::appendInteger(out, usages.empty() ? int64_t{0} : usages.front());
            out += R"(,"modifiers":)";
            text::appendInteger(out, step.report().modifiers());
            out += R"(,"delayAfterMs":)";
            text::appendInteger(out, step.delayAfterMs());
            out += '}';
        }
        out += "]}";
    } else if (const auto *consumer = dynamic_cast<const ConsumerKeyAction *>(&action)) {
        out += R"({"type":"consumer","usageId":)";
        text::appendInteger(out, consumer->usageId());
        out += '}';
    } else {
        out += action.toJson().dump(); // noop, and any kind without a writer of its own
    }
}

void appendWidget(std::string &out, const SmartKey &key)
{
    const SmartKey::Fields &fields = key.fields();
    out += R"({"type":)";
    text::appendString(out, widgetTypeName(fields.type));
    out += R"(,"colSpan":)";
    text::appendInteger(out, fields.colSpan);
    out += R"(,"rowSpan":)";
    text::appendInteger(out, fields.rowSpan);
    out += R"(,"label":)";
    text::appendString(out, fields.label);
    out += R"(,"subLabel":)";
    if (fields.subLabel)
        text::appendString(out, *fields.subLabel);
    else
        out += "null";
    out += R"(,"action":)";
    appendAction(out, *fields.action);
    out += R"(,"backgroundColorValue":)";
    appendOptionalInteger(out, fields.backgroundColorValue);
    out += R"(,"labelColorValue":)";
    appendOptionalInteger(out, fields.labelColorValue);
    out += R"(,"icon":)";
    appendOptionalInteger(out, fields.icon);
    if (fields.col) {
        out += R"(,"col":)";
        text::appendInteger(out, *fields.col);
    }
    if (fields.row) {
        out += R"(,"row":)";
        text::appendInteger(out, *fields.row);
    }
    if (!fields.params->empty()) {
        out += R"(,"params":)";
        out += fields.params->dump();
    }
    out += '}';
}

// Throws what toJson() would throw before writing anything: it builds the whole tree first.
void checkWritable(const LayerDefinition &layer)
{
    for (const SmartKeyPtr &key : layer.keys) {
        if (!key)
            throw std::invalid_argument("layer " + layer.id + " holds a null key");
        widgetTypeName(key->type());
    }
}

// Writes the document into `out`, calling `written()` after each widget so that a caller
// may take the text so far.
template<typename Written>
void writeLayer(const LayerDefinition &layer, std::string &out, Written &&written)
{
    out += R"({"schemaVersion":)";
    text::appendInteger(out, layer.schemaVersion);
    out += R"(,"id":)";
    text::appendString(out, layer.id);
    out += R"(,"displayName":)";
    text::appendString(out, layer.displayName);
    out += R"(,"columns":)";
    text::appendInteger(out, layer.columns);
    out += R"(,"rows":)";
    text::appendInteger(out, layer.rows);
    out += R"(,"keys":[)";
    bool first = true;
    for (const SmartKeyPtr &key : layer.keys) {
        if (!first)
            out += ',';
        first = false;
        appendWidget(out, *key);
        written();
    }
    out += "]}";
}

} // namespace

LayerDefinition LayerDefinition::fromJsonText(std::string_view text)
{
    LayerDefinition layer;
    if (scan::readDocument(text, [&](scan::Value &root) { return scan::layer(root, 1, layer); }))
        return layer;
    return fromJson(parseJson(text));
}

std::string LayerDefinition::toJsonText() const
{
    std::string out;
    appendJsonText(out);
    return out;
}

void LayerDefinition::appendJsonText(std::string &out) const
{
    checkWritable(*this);
    const std::size_t start = out.size();
    out.reserve(start + approximateJsonTextSize());
    try {
        writeLayer(*this, out, [] {});
    } catch (...) {
        out.resize(start);
        throw;
    }
}

void LayerDefinition::writeJsonText(const std::function<void(std::string_view)> &write) const
{
    // Pieces of about this size stay in the cache between being written and being copied.
    constexpr std::size_t kPieceBytes = 32 * 1024;
    checkWritable(*this);
    std::string piece;
    piece.reserve(2 * kPieceBytes);
    writeLayer(*this, piece, [&] {
        if (piece.size() < kPieceBytes)
            return;
        write(piece);
        piece.clear();
    });
    write(piece);
}

// About the size of the written document (a little more for plain text), so that a
// large one is written into one buffer instead of growing it many times.
std::size_t LayerDefinition::approximateJsonTextSize() const
{
    std::size_t size = 128 + id.size() + displayName.size();
    for (const SmartKeyPtr &key : keys) {
        if (!key)
            continue;
        size += 256 + key->label().size() + (key->subLabel() ? key->subLabel()->size() : 0);
        const SmartKeyAction &action = *key->action();
        if (const auto *textBlock = dynamic_cast<const TextBlockAction *>(&action))
            size += textBlock->text().size() + textBlock->text().size() / 8;
        else if (const auto *macro = dynamic_cast<const MacroAction *>(&action))
            size += macro->steps().size() * 56;
    }
    return size;
}

} // namespace zentile::domain
