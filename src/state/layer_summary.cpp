/*
 * Gives the screens QString versions of the domain's layer rules, which work on std::string, and
 * adds the translated badge texts. The rules themselves stay in the domain code.
 */
#include "state/layer_summary.h"

#include <QCoreApplication>

namespace zentile::state {

namespace {

// The translation context of the layer kinds.
struct LayerKindText
{
    // Translations are looked up under this string, not the struct's name; changing it loses the
    // existing ones until the catalogues follow.
    Q_DECLARE_TR_FUNCTIONS(zentile::state::LayerKind)
};

} // namespace

LayerKind layerKind(const LayerSummary &summary)
{
    // Only the custom flag and the id decide the kind; name and hidden play no part.
    return layerKind(summary.custom, summary.id);
}

LayerKind layerKind(bool custom, const QString &id)
{
    return domain::layerKind(custom, id.toStdString());
}

bool isCustomLayerId(const QString &id)
{
    return domain::isCustomLayerId(id.toStdString());
}

QString newCustomLayerId()
{
    return QString::fromStdString(domain::newCustomLayerId());
}

QString layerKindLabel(LayerKind kind)
{
    switch (kind) {
    case LayerKind::Preset:
        return LayerKindText::tr("Preset");
    case LayerKind::Custom:
        return LayerKindText::tr("Custom");
    case LayerKind::ModifiedPreset:
        return LayerKindText::tr("Modified preset");
    }
    return {};
}

} // namespace zentile::state
