#include "link/layer_summary.h"

#include "domain/format_error.h"

#include <QDateTime>

namespace zentile::link {
namespace {

const domain::Json *member(const domain::Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredString(const domain::Json &object, const char *key)
{
    const domain::Json *value = member(object, key);
    if (!value || !value->is_string())
        throw domain::FormatError(std::string("layer entry: \"") + key + "\" must be a string");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

} // namespace

LayerSummary LayerSummary::fromJson(const domain::Json &json)
{
    if (!json.is_object())
        throw domain::FormatError("layer entry must be a JSON object");
    LayerSummary summary;
    summary.id = requiredString(json, "id");
    summary.displayName = requiredString(json, "displayName");
    const domain::Json *custom = member(json, "custom");
    if (!custom || !custom->is_boolean())
        throw domain::FormatError("layer entry: \"custom\" must be a boolean");
    summary.custom = custom->get<bool>();
    const domain::Json *hidden = member(json, "hidden");
    if (hidden && !hidden->is_null()) {
        if (!hidden->is_boolean())
            throw domain::FormatError("layer entry: \"hidden\" must be a boolean");
        summary.hidden = hidden->get<bool>();
    }
    return summary;
}

bool isCustomLayerId(const QString &id)
{
    return id.startsWith(QLatin1String(kCustomLayerIdPrefix));
}

LayerKind layerKind(bool custom, const QString &id)
{
    if (!custom)
        return LayerKind::Preset;
    return isCustomLayerId(id) ? LayerKind::Custom : LayerKind::ModifiedPreset;
}

LayerKind layerKind(const LayerSummary &summary)
{
    return layerKind(summary.custom, summary.id);
}

QString layerKindLabel(LayerKind kind)
{
    switch (kind) {
    case LayerKind::Preset:
        return QStringLiteral("Preset");
    case LayerKind::Custom:
        return QStringLiteral("Custom");
    case LayerKind::ModifiedPreset:
        return QStringLiteral("Modified preset");
    }
    return {};
}

QString newCustomLayerId()
{
    return QLatin1String(kCustomLayerIdPrefix) + QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace zentile::link
