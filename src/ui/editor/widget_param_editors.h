#pragma once

// The parameters of sliders, jog dials, D-pads and trackpads in the key editor panel: the
// editing fields, their loading from a widget's params, the parameter section's controls
// and the params map that "Apply" writes. GUI thread.

#include "domain/json.h"
#include "domain/layers/smart_key.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace zentile::ui {

class KeyDropdown;
class ModifierChips;

// Parameter fields of the panel's editing state. Every field is loaded for every widget,
// whatever its type, so a type change starts from what the params already held.
struct WidgetParamFields
{
    QString m_sliderUp;
    QString m_sliderDown;
    int64_t m_sliderModifiers = 0;
    QString m_stepPx;
    QString m_jogLeft;
    QString m_jogRight;
    QString m_detents;
    QString m_dpadUp;
    QString m_dpadDown;
    QString m_dpadLeft;
    QString m_dpadRight;
    QString m_gain;

    // Reads the fields from a widget's params; absent values take the arrow keys, 24 and
    // 2.0. Values of an unexpected JSON type count as absent.
    void loadParams(const domain::SmartKey &key);
    // The params map for a widget of `type`, keys in their fixed order; empty for key,
    // toggle and label.
    domain::Json buildParams(domain::LayerWidgetType type) const;
    // `original` with only the keys of the fields that differ from `loaded` written anew
    // (for a widget whose type stays `type`); every other key keeps its value and place.
    domain::Json mergeParams(domain::LayerWidgetType type, const WidgetParamFields &loaded,
                             const domain::Json &original) const;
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
    // `fields` must outlive the editor. `onChanged` runs after a drop-down or chip change.
    WidgetParamEditor(WidgetParamFields &fields, std::function<void()> onChanged, QWidget *parent = nullptr);

    // Shows the section of `type` with the fields' current values.
    void refresh(domain::LayerWidgetType type);
    // Whether `type` has a parameter section.
    static bool hasSection(domain::LayerWidgetType type);

private:
    // Adds a page made now to the section.
    QWidget *addPage(QWidget *page);
    QWidget *buildSlider();
    QWidget *buildJogDial();
    QWidget *buildDpad();
    QWidget *buildTrackpad();
    KeyDropdown *addKeyDropdown(QWidget *page, const QString &label, QString WidgetParamFields::*field);
    QLineEdit *addTextField(QWidget *page, const QString &label, const QString &hint, QString WidgetParamFields::*field,
                            bool decimal);

    WidgetParamFields &m_fields;
    std::function<void()> m_onChanged;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_slider = nullptr;
    QWidget *m_jogDial = nullptr;
    QWidget *m_dpad = nullptr;
    QWidget *m_trackpad = nullptr;
    ModifierChips *m_sliderChips = nullptr;
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace zentile::ui
