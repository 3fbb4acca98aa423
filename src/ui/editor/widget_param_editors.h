#pragma once

// The parameters of sliders, jog dials, D-pads and trackpads in the key editor panel: their
// drafts, loaded from a widget's params and written back as a params map, and the
// parameter section's controls. Which parameters a type has, and of what kind, is the
// domain's table; the controls of each type's page are the ui's (widget_type_view.h).
// GUI thread.

#include "domain/json.h"
#include "domain/layers/smart_key.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QStackedLayout;

namespace zentile::ui {

// One parameter as the panel edits it: a key name or a number as typed (`text`), or a
// modifier byte (`modifiers`), by the parameter's kind.
struct ParamDraft
{
    QString text;
    int64_t modifiers = 0;
    friend bool operator==(const ParamDraft &, const ParamDraft &) = default;
};

// The parameters of every type, each type with fields of its own. All are loaded for every
// widget, whatever its type, so a type change starts from what the params already held.
class ParamDrafts
{
public:
    // Reads every type's fields from a widget's params: key names by the naming rule,
    // numbers as they are written. Absent values, and values of an unexpected JSON type,
    // take the fallbacks of the domain's table.
    static ParamDrafts load(const domain::SmartKey &key);

    // The field of the type's parameter under `key`; throws std::out_of_range when the type
    // has no such parameter.
    ParamDraft &at(domain::LayerWidgetType type, std::string_view key);
    const ParamDraft &at(domain::LayerWidgetType type, std::string_view key) const;

    // The params map for a widget of `type`, keys in their fixed order (empty for key,
    // toggle and label). Text that does not read as a number of the parameter's kind and
    // range takes the fallback; a modifier byte of 0 is left out.
    domain::Json build(domain::LayerWidgetType type) const;
    // `original` with only the keys of the fields that differ from `loaded` written anew
    // (for a widget whose type stays `type`); every other key keeps its value and place.
    domain::Json merge(domain::LayerWidgetType type, const ParamDrafts &loaded, const domain::Json &original) const;

    friend bool operator==(const ParamDrafts &, const ParamDrafts &) = default;

private:
    // Per type, one field per parameter of its row, in the row's order.
    std::array<std::vector<ParamDraft>, domain::kWidgetTypeCount> m_values;
};

// A decimal number with an optional sign and blanks around it (3, -2.5, 1e3); nothing for
// other text and for values that are not finite.
std::optional<double> readDecimal(const QString &text);
// How a JSON number is shown in a field: integers as they are (3), reals with at least one
// decimal place (2.0, 2.5). Nothing for other values.
std::optional<QString> numberText(const domain::Json &value);

// The parameter section for the current type: nothing for key, toggle and label.
class WidgetParamEditor : public QWidget
{
    Q_OBJECT
public:
    // `params` must outlive the editor. `onChanged` runs after a drop-down or chip change.
    WidgetParamEditor(ParamDrafts &params, std::function<void()> onChanged, QWidget *parent = nullptr);

    // Shows the section of `type` with the fields' current values.
    void refresh(domain::LayerWidgetType type);
    // Whether `type` has a parameter section.
    static bool hasSection(domain::LayerWidgetType type);

private:
    // The page of a type, made from the ui's table.
    QWidget *buildPage(domain::LayerWidgetType type);

    ParamDrafts &m_params;
    std::function<void()> m_onChanged;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_empty = nullptr;
    std::array<QWidget *, domain::kWidgetTypeCount> m_typePages{}; // made when first shown
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace zentile::ui
