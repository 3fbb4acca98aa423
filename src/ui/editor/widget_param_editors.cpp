#include "ui/editor/widget_param_editors.h"

#include "domain/format_error.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace zentile::ui {

using domain::Json;
using domain::LayerWidgetType;

namespace {

const QString kUpArrow = QStringLiteral("\u2191 Arrow");
const QString kDownArrow = QStringLiteral("\u2193 Arrow");
const QString kLeftArrow = QStringLiteral("\u2190 Arrow");
const QString kRightArrow = QStringLiteral("\u2192 Arrow");
constexpr int64_t kUpUsage = 82;
constexpr int64_t kDownUsage = 81;
constexpr int64_t kLeftUsage = 80;
constexpr int64_t kRightUsage = 79;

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
    _sliderUp = keyParam(key, "up", kUpArrow);
    _sliderDown = keyParam(key, "down", kDownArrow);
    const Json *modifiers = param(key, "modifiers");
    _sliderModifiers = modifiers && modifiers->is_number_integer() ? modifiers->get<int64_t>() : 0;
    _stepPx = integerParam(key, "stepPx", kDefaultStepPx);
    _jogLeft = keyParam(key, "left", kLeftArrow);
    _jogRight = keyParam(key, "right", kRightArrow);
    _detents = integerParam(key, "detents", kDefaultDetents);
    _dpadUp = keyParam(key, "up", kUpArrow);
    _dpadDown = keyParam(key, "down", kDownArrow);
    _dpadLeft = keyParam(key, "left", kLeftArrow);
    _dpadRight = keyParam(key, "right", kRightArrow);
    const Json *gain = param(key, "gain");
    const std::optional<QString> gainText = gain ? numberText(*gain) : std::nullopt;
    _gain = gainText.value_or(QString::fromStdString(Json(kDefaultGain).dump()));
}

Json WidgetParamFields::buildParams(LayerWidgetType type) const
{
    Json params = Json::object();
    switch (type) {
    case LayerWidgetType::slider:
        params["up"] = usageForKeyName(_sliderUp, kUpUsage);
        params["down"] = usageForKeyName(_sliderDown, kDownUsage);
        if (_sliderModifiers != 0)
            params["modifiers"] = _sliderModifiers;
        params["stepPx"] = readInteger(_stepPx).value_or(kDefaultStepPx);
        break;
    case LayerWidgetType::jogDial:
        params["left"] = usageForKeyName(_jogLeft, kLeftUsage);
        params["right"] = usageForKeyName(_jogRight, kRightUsage);
        params["detents"] = readInteger(_detents).value_or(kDefaultDetents);
        break;
    case LayerWidgetType::dpad:
        params["up"] = usageForKeyName(_dpadUp, kUpUsage);
        params["down"] = usageForKeyName(_dpadDown, kDownUsage);
        params["left"] = usageForKeyName(_dpadLeft, kLeftUsage);
        params["right"] = usageForKeyName(_dpadRight, kRightUsage);
        break;
    case LayerWidgetType::trackpad:
        params["gain"] = readDecimal(_gain).value_or(kDefaultGain); // always a real
        break;
    case LayerWidgetType::key:
    case LayerWidgetType::toggle:
    case LayerWidgetType::label:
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
    m_slider = buildSlider();
    m_jogDial = buildJogDial();
    m_dpad = buildDpad();
    m_trackpad = buildTrackpad();
    for (QWidget *page : {m_slider, m_jogDial, m_dpad, m_trackpad})
        m_pages->addWidget(page);
}

bool WidgetParamEditor::hasSection(LayerWidgetType type)
{
    return type == LayerWidgetType::slider || type == LayerWidgetType::jogDial || type == LayerWidgetType::dpad
        || type == LayerWidgetType::trackpad;
}

void WidgetParamEditor::refresh(LayerWidgetType type)
{
    for (const auto &refresher : m_refreshers)
        refresher();
    QWidget *page = m_empty;
    switch (type) {
    case LayerWidgetType::slider:
        page = m_slider;
        break;
    case LayerWidgetType::jogDial:
        page = m_jogDial;
        break;
    case LayerWidgetType::dpad:
        page = m_dpad;
        break;
    case LayerWidgetType::trackpad:
        page = m_trackpad;
        break;
    default:
        break;
    }
    m_pages->setCurrentWidget(page);
    // A stacked layout sizes to its largest page; only the shown one may take room.
    for (QWidget *candidate : {m_empty, m_slider, m_jogDial, m_dpad, m_trackpad})
        candidate->setSizePolicy(QSizePolicy::Preferred, candidate == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    setVisible(page != m_empty);
    updateGeometry();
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
    addKeyDropdown(page, QStringLiteral("Up"), &WidgetParamFields::_sliderUp);
    addKeyDropdown(page, QStringLiteral("Down"), &WidgetParamFields::_sliderDown);
    addTextField(page, QStringLiteral("Pixels per step"), QStringLiteral("24"), &WidgetParamFields::_stepPx, false);
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    column->addSpacing(8);
    column->addWidget(_subHeader(QStringLiteral("Modifiers"), page));
    m_sliderChips = new ModifierChips(m_fields._sliderModifiers,
                                      [this](int64_t modifiers) {
                                          m_fields._sliderModifiers = modifiers;
                                          if (m_onChanged)
                                              m_onChanged();
                                      },
                                      page);
    column->addWidget(m_sliderChips);
    m_refreshers.push_back([this] { m_sliderChips->setModifiers(m_fields._sliderModifiers); });
    return page;
}

QWidget *WidgetParamEditor::buildJogDial()
{
    QWidget *page = makePage(this);
    addKeyDropdown(page, QStringLiteral("Left"), &WidgetParamFields::_jogLeft);
    addKeyDropdown(page, QStringLiteral("Right"), &WidgetParamFields::_jogRight);
    addTextField(page, QStringLiteral("Detents per turn"), QString(), &WidgetParamFields::_detents, false);
    return page;
}

QWidget *WidgetParamEditor::buildDpad()
{
    QWidget *page = makePage(this);
    addKeyDropdown(page, QStringLiteral("Up"), &WidgetParamFields::_dpadUp);
    addKeyDropdown(page, QStringLiteral("Down"), &WidgetParamFields::_dpadDown);
    addKeyDropdown(page, QStringLiteral("Left"), &WidgetParamFields::_dpadLeft);
    addKeyDropdown(page, QStringLiteral("Right"), &WidgetParamFields::_dpadRight);
    return page;
}

QWidget *WidgetParamEditor::buildTrackpad()
{
    QWidget *page = makePage(this);
    addTextField(page, QStringLiteral("Cursor gain"), QStringLiteral("2.0"), &WidgetParamFields::_gain, true);
    page->layout()->addWidget(Theme::makeLabel(QStringLiteral("Host pixels moved per phone pixel dragged"),
                                               TextStyle::BodySmall, Theme::white(0.45), page));
    return page;
}

} // namespace zentile::ui
