#include "ui/editor/key_editor_panel_state.h"

#include "ui/editor/key_names.h"

#include "domain/layers/widget_types.h"

#include <algorithm>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

namespace {

int clampSpan(int64_t span, int minimum)
{
    return int(std::clamp<int64_t>(span, minimum, KeyEditorPanelState::kMaxSpan));
}


std::vector<int> spanChoices(int minimum)
{
    std::vector<int> choices;
    for (int span = minimum; span <= KeyEditorPanelState::kMaxSpan; ++span)
        choices.push_back(span);
    return choices;
}

} // namespace

KeyEditorPanelState::KeyEditorPanelState(SmartKeyPtr smartKey)
    : m_smartKey(std::move(smartKey))
{
    Q_ASSERT(m_smartKey);
    const SmartKey &key = *m_smartKey;
    m_label = QString::fromStdString(key.label());
    m_icon = key.icon();
    m_bgColor = key.backgroundColorValue();
    m_fgColor = key.labelColorValue();
    m_type = key.type();
    const domain::Span minimum = domain::defaultSpan(m_type);
    m_colSpan = clampSpan(key.colSpan(), minimum.columns);
    m_rowSpan = clampSpan(key.rowSpan(), minimum.rows);
    loadParams(key);

    const auto &action = key.action();
    if (const auto keystroke = std::dynamic_pointer_cast<const domain::KeystrokeAction>(action)) {
        m_actionType = kKeystroke;
        m_modifiers = keystroke->modifiers();
        m_keyName = _nameForUsage(keystroke->keyCode(), QStringLiteral("Enter"));
    } else if (const auto text = std::dynamic_pointer_cast<const domain::TextBlockAction>(action)) {
        m_actionType = kText;
        m_text = QString::fromStdString(text->text());
    } else if (const auto macro = std::dynamic_pointer_cast<const domain::MacroAction>(action)) {
        m_actionType = kMacro;
        for (const auto &step : macro->steps()) {
            const auto &usages = step.report().usages();
            MacroStepDraft draft;
            draft.keyName = _nameForUsage(usages.empty() ? 0 : usages.front(), QStringLiteral("Enter"));
            draft.modifiers = step.report().modifiers();
            draft.delayMs = step.delayAfterMs();
            m_steps.push_back(draft);
        }
    } else if (const auto media = std::dynamic_pointer_cast<const domain::ConsumerKeyAction>(action)) {
        m_actionType = kMedia;
        m_mediaUsage = media->usageId();
    } else {
        // A no-op shows the keystroke page with no key chosen.
        m_actionType = kKeystroke;
    }
    if (m_steps.empty())
        m_steps.push_back(MacroStepDraft{});
    m_loaded = std::make_shared<const KeyEditorPanelState>(*this);
}

void KeyEditorPanelState::setSmartKey(SmartKeyPtr smartKey)
{
    if (smartKey)
        m_smartKey = std::move(smartKey);
}

void KeyEditorPanelState::setType(LayerWidgetType type)
{
    m_type = type;
    const domain::Span minimum = domain::defaultSpan(type);
    m_colSpan = std::max(m_colSpan, minimum.columns);
    m_rowSpan = std::max(m_rowSpan, minimum.rows);
}

std::vector<int> KeyEditorPanelState::colSpanChoices() const
{
    return spanChoices(domain::defaultSpan(m_type).columns);
}

std::vector<int> KeyEditorPanelState::rowSpanChoices() const
{
    return spanChoices(domain::defaultSpan(m_type).rows);
}

bool KeyEditorPanelState::hasActionSection() const
{
    return domain::widgetTypeInfo(m_type).hasAction;
}

SmartKeyPtr KeyEditorPanelState::_build() const
{
    const KeyEditorPanelState &was = *m_loaded;
    SmartKey::Fields fields = m_smartKey->fields();
    const bool typeEdited = m_type != was.m_type;
    const domain::Span minimum = domain::defaultSpan(m_type);
    fields.type = m_type;
    if (m_colSpan != was.m_colSpan)
        fields.colSpan = clampSpan(m_colSpan, minimum.columns);
    if (m_rowSpan != was.m_rowSpan)
        fields.rowSpan = clampSpan(m_rowSpan, minimum.rows);
    if (m_label != was.m_label)
        fields.label = m_label.isEmpty() ? std::string("?") : m_label.toStdString();
    if (m_bgColor != was.m_bgColor)
        fields.backgroundColorValue = m_bgColor;
    if (m_fgColor != was.m_fgColor)
        fields.labelColorValue = m_fgColor;
    if (m_icon != was.m_icon)
        fields.icon = m_icon;
    if (!hasActionSection()) {
        if (typeEdited)
            fields.action = domain::NoopAction::instance();
    } else if (actionEdited() || (typeEdited && !domain::widgetTypeInfo(was.m_type).hasAction)) {
        fields.action = _buildAction();
    }
    domain::Json params = typeEdited ? buildParams(m_type) : mergeParams(m_type, was, *m_smartKey->params());
    fields.params = params.empty() ? SmartKey::emptyParams() : std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

bool KeyEditorPanelState::hasPendingEdits() const
{
    return _build()->toJson() != m_smartKey->toJson();
}

bool KeyEditorPanelState::actionEdited() const
{
    const KeyEditorPanelState &was = *m_loaded;
    if (m_actionType != was.m_actionType)
        return true;
    if (m_actionType == kKeystroke)
        return m_keyName != was.m_keyName || m_modifiers != was.m_modifiers;
    if (m_actionType == kText)
        return m_text != was.m_text;
    if (m_actionType == kMacro)
        return m_steps != was.m_steps;
    return m_mediaUsage != was.m_mediaUsage;
}

domain::SmartKeyActionPtr KeyEditorPanelState::_buildAction() const
{
    constexpr int64_t kEnter = 40;
    if (m_actionType == kText)
        return std::make_shared<const domain::TextBlockAction>(m_text.toStdString());
    if (m_actionType == kMedia)
        return std::make_shared<const domain::ConsumerKeyAction>(m_mediaUsage);
    if (m_actionType == kMacro) {
        std::vector<domain::MacroStep> steps;
        steps.reserve(m_steps.size());
        for (const MacroStepDraft &draft : m_steps) {
            domain::HidReport report(draft.modifiers, {usageForKeyName(draft.keyName, kEnter)});
            steps.emplace_back(std::move(report), draft.delayMs);
        }
        return std::make_shared<const domain::MacroAction>(std::move(steps));
    }
    if (m_keyName.isEmpty())
        return domain::NoopAction::instance(); // no key chosen yet
    return std::make_shared<const domain::KeystrokeAction>(usageForKeyName(m_keyName, kEnter), m_modifiers);
}

QString KeyEditorPanelState::limitLabel(const QString &before, const QString &after)
{
    return limitTextEdit(before, after, kLabelLimit);
}

} // namespace zentile::ui
