#include "ui/editor/widget_param_editors.h"

#include "domain/format_error.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/modifier_chips.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace zentile::ui {

using domain::Json;
using domain::LayerWidgetType;

namespace {

using domain::kDefaultDetents;
using domain::kDefaultGain;
using domain::kDefaultStepPx;
using domain::ParamPage;
constexpr int64_t kUpUsage = domain::kUpArrowUsage;
constexpr int64_t kDownUsage = domain::kDownArrowUsage;
constexpr int64_t kLeftUsage = domain::kLeftArrowUsage;
constexpr int64_t kRightUsage = domain::kRightArrowUsage;

QString arrowName(int64_t usage)
{
    return _nameForUsage(usage, QString());
}

const Json *param(const domain::SmartKey &key, const char *name)
{
    const Json &params = *key.params();
    const auto found = params.find(name);
    if (found == params.end() || found->is_null())
        return nullptr;
    return &*found;
}

// A key usage parameter as a name; absent values and values that are no integer take the
// fallback name.
QString keyParam(const domain::SmartKey &key, const char *name, const QString &fallback)
{
    const Json *value = param(key, name);
    if (!value || !value->is_number_integer())
        return fallback;
    return _nameForUsage(value->get<int64_t>(), fallback);
}

QString integerParam(const domain::SmartKey &key, const char *name, int64_t fallback)
{
    const Json *value = param(key, name);
    if (!value || !value->is_number_integer())
        return QString::number(fallback);
    return QString::number(value->get<int64_t>());
}

} // namespace

std::optional<double> readDecimal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // QString::toDouble reads the C locale: "2.5", "-3", "1e3".
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt; // NaN and infinities cannot be written to a layer document
    return value;
}

std::optional<QString> numberText(const Json &value)
{
    if (value.is_number_integer() || value.is_number_float())
        return QString::fromStdString(value.dump()); // reals keep a decimal place: 2.0
    return std::nullopt;
}

void WidgetParamFields::loadParams(const domain::SmartKey &key)
{
    m_sliderUp = keyParam(key, "up", arrowName(kUpUsage));
    m_sliderDown = keyParam(key, "down", arrowName(kDownUsage));
    const Json *modifiers = param(key, "modifiers");
    m_sliderModifiers = modifiers && modifiers->is_number_integer() ? modifiers->get<int64_t>() : 0;
    m_stepPx = integerParam(key, "stepPx", kDefaultStepPx);
    m_jogLeft = keyParam(key, "left", arrowName(kLeftUsage));
    m_jogRight = keyParam(key, "right", arrowName(kRightUsage));
    m_detents = integerParam(key, "detents", kDefaultDetents);
    m_dpadUp = keyParam(key, "up", arrowName(kUpUsage));
    m_dpadDown = keyParam(key, "down", arrowName(kDownUsage));
    m_dpadLeft = keyParam(key, "left", arrowName(kLeftUsage));
    m_dpadRight = keyParam(key, "right", arrowName(kRightUsage));
    const Json *gain = param(key, "gain");
    const std::optional<QString> gainText = gain ? numberText(*gain) : std::nullopt;
    m_gain = gainText.value_or(QString::fromStdString(Json(kDefaultGain).dump()));
}

Json WidgetParamFields::buildParams(LayerWidgetType type) const
{
    Json params = Json::object();
    switch (domain::widgetTypeInfo(type).paramPage) {
    case ParamPage::slider:
        params["up"] = usageForKeyName(m_sliderUp, kUpUsage);
        params["down"] = usageForKeyName(m_sliderDown, kDownUsage);
        if (m_sliderModifiers != 0)
            params["modifiers"] = m_sliderModifiers;
        params["stepPx"] = readInteger(m_stepPx).value_or(kDefaultStepPx);
        break;
    case ParamPage::jogDial:
        params["left"] = usageForKeyName(m_jogLeft, kLeftUsage);
        params["right"] = usageForKeyName(m_jogRight, kRightUsage);
        params["detents"] = readInteger(m_detents).value_or(kDefaultDetents);
        break;
    case ParamPage::dpad:
        params["up"] = usageForKeyName(m_dpadUp, kUpUsage);
        params["down"] = usageForKeyName(m_dpadDown, kDownUsage);
        params["left"] = usageForKeyName(m_dpadLeft, kLeftUsage);
        params["right"] = usageForKeyName(m_dpadRight, kRightUsage);
        break;
    case ParamPage::trackpad:
        params["gain"] = readDecimal(m_gain).value_or(kDefaultGain); // always a real
        break;
    case ParamPage::none:
        break;
    }
    return params;
}

Json WidgetParamFields::mergeParams(LayerWidgetType type, const WidgetParamFields &loaded, const Json &original) const
{
    const Json built = buildParams(type);
    Json params = original.is_object() ? original : Json::object();
    const auto put = [&](const char *key, bool edited) {
        if (!edited)
            return;
        if (const auto found = built.find(key); found != built.end())
            params[key] = *found;
        else
            params.erase(key);
    };
    switch (domain::widgetTypeInfo(type).paramPage) {
    case ParamPage::slider:
        put("up", m_sliderUp != loaded.m_sliderUp);
        put("down", m_sliderDown != loaded.m_sliderDown);
        put("modifiers", m_sliderModifiers != loaded.m_sliderModifiers);
        put("stepPx", m_stepPx != loaded.m_stepPx);
        break;
    case ParamPage::jogDial:
        put("left", m_jogLeft != loaded.m_jogLeft);
        put("right", m_jogRight != loaded.m_jogRight);
        put("detents", m_detents != loaded.m_detents);
        break;
    case ParamPage::dpad:
        put("up", m_dpadUp != loaded.m_dpadUp);
        put("down", m_dpadDown != loaded.m_dpadDown);
        put("left", m_dpadLeft != loaded.m_dpadLeft);
        put("right", m_dpadRight != loaded.m_dpadRight);
        break;
    case ParamPage::trackpad:
        put("gain", m_gain != loaded.m_gain);
        break;
    case ParamPage::none:
        break;
    }
    return params;
}

// ---- WidgetParamEditor ----

WidgetParamEditor::WidgetParamEditor(WidgetParamFields &fields, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_fields(fields)
    , m_onChanged(std::move(onChanged))
{
    m_pages = new QStackedLayout(this);
    m_empty = new QWidget(this);
    m_empty->setFixedHeight(0);
    m_pages->addWidget(m_empty);
    // The pages are made when first shown.
}

bool WidgetParamEditor::hasSection(LayerWidgetType type)
{
    return domain::widgetTypeInfo(type).paramPage != ParamPage::none;
}

void WidgetParamEditor::refresh(LayerWidgetType type)
{
    for (const auto &refresher : m_refreshers)
        refresher();
    QWidget *page = m_empty;
    switch (domain::widgetTypeInfo(type).paramPage) {
    case ParamPage::slider:
        page = m_slider ? m_slider : addPage(m_slider = buildSlider());
        break;
    case ParamPage::jogDial:
        page = m_jogDial ? m_jogDial : addPage(m_jogDial = buildJogDial());
        break;
    case ParamPage::dpad:
        page = m_dpad ? m_dpad : addPage(m_dpad = buildDpad());
        break;
    case ParamPage::trackpad:
        page = m_trackpad ? m_trackpad : addPage(m_trackpad = buildTrackpad());
        break;
    case ParamPage::none:
        break;
    }
    m_pages->setCurrentWidget(page);
    // A stacked layout sizes to its largest page; only the shown one may take room.
    for (QWidget *candidate : {m_empty, m_slider, m_jogDial, m_dpad, m_trackpad}) {
        if (candidate)
            candidate->setSizePolicy(QSizePolicy::Preferred,
                                     candidate == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    setVisible(page != m_empty);
    updateGeometry();
}

QWidget *WidgetParamEditor::addPage(QWidget *page)
{
    m_pages->addWidget(page);
    placeInTabOrder(page, this);
    return page;
}

KeyDropdown *WidgetParamEditor::addKeyDropdown(QWidget *page, const QString &label, QString WidgetParamFields::*field)
{
    auto *dropdown = new KeyDropdown(label, m_fields.*field,
                                     [this, field](const QString &name) {
                                         m_fields.*field = name;
                                         if (m_onChanged)
                                             m_onChanged();
                                     },
                                     page);
    page->layout()->addWidget(dropdown);
    m_refreshers.push_back([this, dropdown, field] { dropdown->setCurrentName(m_fields.*field); });
    return dropdown;
}

QLineEdit *WidgetParamEditor::addTextField(QWidget *page, const QString &label, const QString &hint,
                                           QString WidgetParamFields::*field, bool decimal)
{
    page->layout()->addWidget(Theme::makeLabel(label, TextStyle::BodySmall, Theme::white(0.6), page));
    auto *edit = new QLineEdit(page);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(hint);
    edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    edit->setText(m_fields.*field);
    // Any text is accepted while typing; it is read when the widget is built.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { m_fields.*field = text; });
    page->layout()->addWidget(edit);
    m_refreshers.push_back([this, edit, field] {
        if (edit->text() != m_fields.*field)
            edit->setText(m_fields.*field);
    });
    return edit;
}

namespace {

QWidget *makePage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    return page;
}

} // namespace

QWidget *WidgetParamEditor::buildSlider()
{
    QWidget *page = makePage(this);
    addKeyDropdown(page, tr("Up"), &WidgetParamFields::m_sliderUp);
    addKeyDropdown(page, tr("Down"), &WidgetParamFields::m_sliderDown);
    addTextField(page, tr("Pixels per step"), QStringLiteral("24"), &WidgetParamFields::m_stepPx, false);
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    column->addSpacing(8);
    column->addWidget(_subHeader(tr("Modifiers"), page));
    m_sliderChips = new ModifierChips(m_fields.m_sliderModifiers,
                                      [this](int64_t modifiers) {
                                          m_fields.m_sliderModifiers = modifiers;
                                          if (m_onChanged)
                                              m_onChanged();
                                      },
                                      page);
    column->addWidget(m_sliderChips);
    m_refreshers.push_back([this] { m_sliderChips->setModifiers(m_fields.m_sliderModifiers); });
    return page;
}

QWidget *WidgetParamEditor::buildJogDial()
{
    QWidget *page = makePage(this);
    addKeyDropdown(page, tr("Left"), &WidgetParamFields::m_jogLeft);
    addKeyDropdown(page, tr("Right"), &WidgetParamFields::m_jogRight);
    addTextField(page, tr("Detents per turn"), QString(), &WidgetParamFields::m_detents, false);
    return page;
}

QWidget *WidgetParamEditor::buildDpad()
{
    QWidget *page = makePage(this);
    addKeyDropdown(page, tr("Up"), &WidgetParamFields::m_dpadUp);
    addKeyDropdown(page, tr("Down"), &WidgetParamFields::m_dpadDown);
    addKeyDropdown(page, tr("Left"), &WidgetParamFields::m_dpadLeft);
    addKeyDropdown(page, tr("Right"), &WidgetParamFields::m_dpadRight);
    return page;
}

QWidget *WidgetParamEditor::buildTrackpad()
{
    QWidget *page = makePage(this);
    addTextField(page, tr("Cursor gain"), QStringLiteral("2.0"), &WidgetParamFields::m_gain, true);
    page->layout()->addWidget(Theme::makeLabel(tr("Host pixels moved per phone pixel dragged"),
                                               TextStyle::BodySmall, Theme::white(0.45), page));
    return page;
}

} // namespace zentile::ui
