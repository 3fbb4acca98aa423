/*
 * Turns a widget's JSON params into editable drafts, turns drafts back into JSON, and builds the
 * controls that edit them. Loading reads the fields of every type through loadParam; build and
 * merge write the fields of one type through paramValue. WidgetParamEditor works on a reference to
 * the drafts: its controls write into them at once, and refresh pushes the drafts' values back
 * into the controls. The parameters come from domain::widgetTypeInfo and the controls from
 * widgetTypeView, so each control's key must name a parameter of its type.
 */
#include "ui/editor/widget_param_editors.h"

#include "ui/cells/widget_type_view.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/modifier_chips.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace zentile::ui {

using domain::Json;
using domain::LayerWidgetType;

namespace {

using domain::ParamKind;
using domain::WidgetParam;

const Json *param(const domain::SmartKey &key, std::string_view name)
{
    const Json &params = *key.params();
    const auto found = params.find(name);
    // A JSON null counts as a missing value, so loadParam uses the fallback for both.
    if (found == params.end() || found->is_null())
        return nullptr;
    return &*found;
}

// The field of one parameter as loaded from a widget; values of an unexpected JSON type
// count as absent.
ParamDraft loadParam(const domain::SmartKey &key, const WidgetParam &p)
{
    const Json *value = param(key, p.key);
    // A real such as 5.0 is not an integer here, even without a fraction, so an integer field
    // shows its fallback for it.
    const bool integer = value && value->is_number_integer();
    switch (p.kind) {
    case ParamKind::keyUsage: {
        const QString fallback = _nameForUsage(p.fallback, QString());
        return {integer ? _nameForUsage(value->get<int64_t>(), fallback) : fallback};
    }
    case ParamKind::modifiers:
        return {QString(), integer ? value->get<int64_t>() : p.fallback};
    case ParamKind::integer:
        return {QString::number(integer ? value->get<int64_t>() : p.fallback)};
    case ParamKind::real: {
        // Integers are accepted too and keep their form: a stored 2 shows as 2, while a fallback
        // of 2 shows as 2.0 because it is dumped as a double.
        const std::optional<QString> text = value ? numberText(*value) : std::nullopt;
        return {text.value_or(QString::fromStdString(Json(p.realFallback).dump()))};
    }
    }
    return {};
}

// The value a field writes, or nothing when it is left out of the map.
std::optional<Json> paramValue(const WidgetParam &p, const ParamDraft &draft)
{
    // Both limits belong to the range.
    const auto inRange = [&](double value) { return value >= p.min && value <= p.max; };
    switch (p.kind) {
    case ParamKind::keyUsage:
        return Json(usageForKeyName(draft.text, p.fallback));
    case ParamKind::modifiers:
        // In build the key is then never added; in merge the missing value makes it erase the key.
        if (draft.modifiers == 0)
            return std::nullopt;
        return Json(draft.modifiers);
    case ParamKind::integer: {
        std::optional<int64_t> value = readInteger(draft.text);
        // A number out of range is dropped, not clamped: with a maximum of 10, the text 12 gives
        // the fallback and not 10.
        if (value && !inRange(double(*value)))
            value.reset();
        return Json(value.value_or(p.fallback));
    }
    case ParamKind::real: {
        std::optional<double> value = readDecimal(draft.text);
        if (value && !inRange(*value))
            value.reset();
        return Json(value.value_or(p.realFallback)); // always a real
    }
    }
    return std::nullopt;
}

// The index found in the type's table also fits its vector in m_values, because load fills that
// vector in table order.
std::size_t paramIndex(LayerWidgetType type, std::string_view key)
{
    const auto params = domain::widgetTypeInfo(type).params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].key == key)
            return i;
    }
    throw std::out_of_range("widget type " + std::string(domain::widgetTypeName(type)) + " has no parameter "
                            + std::string(key));
}

} // namespace

ParamDrafts ParamDrafts::load(const domain::SmartKey &key)
{
    ParamDrafts drafts;
    for (LayerWidgetType type : domain::allWidgetTypes()) {
        // The type's numeric value is the array index. A key that several types share is read once
        // for each of them, so their fields start equal and are then edited apart.
        auto &values = drafts.m_values[std::size_t(type)];
        for (const WidgetParam &p : domain::widgetTypeInfo(type).params)
            values.push_back(loadParam(key, p));
    }
    return drafts;
}

ParamDraft &ParamDrafts::at(LayerWidgetType type, std::string_view key)
{
    // The reference points into m_values, so do not keep it across an assignment to the whole
    // object.
    return m_values.at(std::size_t(type)).at(paramIndex(type, key));
}

const ParamDraft &ParamDrafts::at(LayerWidgetType type, std::string_view key) const
{
    return m_values.at(std::size_t(type)).at(paramIndex(type, key));
}

// A decimal comma does not read: 2,5 gives nothing, and paramValue then takes the fallback.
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
    // dump writes a real so that it reads back as the same double, so showing a number loses no
    // precision.
    if (value.is_number_integer() || value.is_number_float())
        return QString::fromStdString(value.dump()); // reals keep a decimal place: 2.0
    return std::nullopt;
}

Json ParamDrafts::build(LayerWidgetType type) const
{
    // Starts from an empty object, so keys that belong to other types or to no type are not
    // carried over; merge is the one that keeps them.
    Json params = Json::object();
    const auto row = domain::widgetTypeInfo(type).params;
    // The drafts must come from load. A default ParamDrafts has empty vectors, and the loop
    // indexes them by the table's length without a check.
    const auto &values = m_values.at(std::size_t(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (std::optional<Json> value = paramValue(row[i], values[i]))
            params[std::string(row[i].key)] = std::move(*value);
    }
    return params;
}

Json ParamDrafts::merge(LayerWidgetType type, const ParamDrafts &loaded, const Json &original) const
{
    Json params = original.is_object() ? original : Json::object();
    const auto row = domain::widgetTypeInfo(type).params;
    const auto &values = m_values.at(std::size_t(type));
    const auto &was = loaded.m_values.at(std::size_t(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Compares drafts, not JSON, so an untouched field keeps its original value even where the
        // field could not show it. A stored 5.0 for an integer parameter shows the fallback but
        // stays 5.0 until the text is changed.
        if (values[i] == was[i])
            continue;
        const std::string key(row[i].key);
        if (std::optional<Json> value = paramValue(row[i], values[i]))
            params[key] = std::move(*value);
        else
            params.erase(key);
    }
    return params;
}

// ---- WidgetParamEditor ----

WidgetParamEditor::WidgetParamEditor(ParamDrafts &params, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_params(params)
    , m_onChanged(std::move(onChanged))
{
    m_pages = new QStackedLayout(this);
    m_empty = new QWidget(this);
    // The page for types without controls; refresh also hides the whole editor while it is
    // current.
    m_empty->setFixedHeight(0);
    m_pages->addWidget(m_empty);
    // The pages are made when first shown.
}

bool WidgetParamEditor::hasSection(LayerWidgetType type)
{
    return !widgetTypeView(type).editorPage.empty();
}

void WidgetParamEditor::refresh(LayerWidgetType type)
{
    // Updates the controls of all pages made so far, hidden ones too. A page made further down
    // reads the drafts while it is built and needs no refresher yet.
    for (const auto &refresher : m_refreshers)
        refresher();
    QWidget *page = m_empty;
    if (hasSection(type)) {
        // A reference to the array slot, so the assignment below stores the page and each type's
        // page is built once.
        QWidget *&typePage = m_typePages[std::size_t(type)];
        if (!typePage) {
            typePage = buildPage(type);
            m_pages->addWidget(typePage);
            // Qt puts new widgets at the end of the tab order, and this page is made long after
            // its neighbours.
            placeInTabOrder(typePage, this);
        }
        page = typePage;
    }
    m_pages->setCurrentWidget(page);
    // A stacked layout sizes to its largest page; only the shown one may take room.
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget *candidate = m_pages->widget(i);
        // Only the vertical policy varies, so the widest page made so far still counts towards the
        // width.
        candidate->setSizePolicy(QSizePolicy::Preferred,
                                 candidate == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    setVisible(page != m_empty);
    updateGeometry();
}

QWidget *WidgetParamEditor::buildPage(LayerWidgetType type)
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    const auto translated = [](const char *text) {
        return QCoreApplication::translate("zentile::ui::WidgetParamEditor", text);
    };
    for (const ParamControl &control : widgetTypeView(type).editorPage) {
        const domain::WidgetParam *p = domain::widgetParam(type, control.key);
        // A control key without a parameter is a mistake in the page table; p is used unchecked
        // from here on.
        Q_ASSERT(p);
        // Looked up on every use: the drafts may be replaced as a whole.
        const auto field = [this, type, key = control.key]() -> ParamDraft & { return m_params.at(type, key); };
        const QString label = translated(control.label);
        switch (p->kind) {
        case domain::ParamKind::keyUsage: {
            auto *dropdown = new KeyDropdown(label, field().text,
                                             [this, field](const QString &name) {
                                                 field().text = name;
                                                 if (m_onChanged)
                                                     m_onChanged();
                                             },
                                             page);
            column->addWidget(dropdown);
            // The refreshers hold plain pointers to the controls. That works because pages are
            // kept for the editor's lifetime; code that deletes a page would have to drop its
            // refreshers first.
            m_refreshers.push_back([dropdown, field] { dropdown->setCurrentName(field().text); });
            break;
        }
        case domain::ParamKind::integer:
        case domain::ParamKind::real: {
            column->addWidget(Theme::makeLabel(label, TextStyle::BodySmall, Theme::white(0.6), page));
            auto *edit = new QLineEdit(page);
            edit->setAccessibleName(label);
            edit->setPlaceholderText(control.hint ? QString::fromUtf8(control.hint) : QString());
            // These hints steer an on-screen keyboard and do not check the text; paramValue does
            // that when the params are written.
            edit->setInputMethodHints(p->kind == domain::ParamKind::real ? Qt::ImhFormattedNumbersOnly
                                                                        : Qt::ImhDigitsOnly);
            // setText does not emit textEdited, so neither this nor the refresher writes back to
            // the draft. Typing updates the draft but does not run m_onChanged, unlike the
            // drop-down and the chips.
            edit->setText(field().text);
            // Any text is accepted while typing; it is read when the widget is built.
            connect(edit, &QLineEdit::textEdited, this, [field](const QString &text) { field().text = text; });
            column->addWidget(edit);
            m_refreshers.push_back([edit, field] {
                // setText moves the cursor to the end and clears the undo history, so it is
                // skipped when the text already matches, as it does while the user types.
                if (edit->text() != field().text)
                    edit->setText(field().text);
            });
            if (control.helper)
                column->addWidget(
                    Theme::makeLabel(translated(control.helper), TextStyle::BodySmall, Theme::white(0.45), page));
            break;
        }
        case domain::ParamKind::modifiers: {
            column->addSpacing(8);
            column->addWidget(_subHeader(label, page));
            auto *chips = new ModifierChips(field().modifiers,
                                            [this, field](int64_t modifiers) {
                                                // The chips go on showing the old value until their
                                                // refresher hands them this one, so m_onChanged has
                                                // to lead to a call of refresh.
                                                field().modifiers = modifiers;
                                                if (m_onChanged)
                                                    m_onChanged();
                                            },
                                            page);
            column->addWidget(chips);
            m_refreshers.push_back([chips, field] { chips->setModifiers(field().modifiers); });
            break;
        }
        }
    }
    return page;
}

} // namespace zentile::ui
