#include "ui/editor/key_editor_panel_state.h"

#include "ui/editor/key_names.h"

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

// The picker works on int code points; a stored value beyond that range is passed as none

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
    } else {
        // Consumer keys and no-ops open as the default keystroke; the consumer usage is
        // not shown and not kept.
        m_actionType = kKeystroke;
    }
    if (m_steps.empty())
        m_steps.push_back(MacroStepDraft{});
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
    const domain::Span minimum = domain::defaultSpan(m_type);
    SmartKey::Fields fields;
    fields.type = m_type;
    fields.colSpan = clampSpan(m_colSpan, minimum.columns);
    fields.rowSpan = clampSpan(m_rowSpan, minimum.rows);
    fields.label = m_label.isEmpty() ? std::string("?") : m_label.toStdString();
    fields.subLabel = m_smartKey->subLabel();
    fields.action = hasActionSection() ? _buildAction() : domain::NoopAction::instance();
    fields.backgroundColorValue = m_bgColor;
    fields.labelColorValue = m_fgColor;
    fields.icon = m_icon;
    fields.col = m_smartKey->col();
    fields.row = m_smartKey->row();
    domain::Json params = buildParams(m_type);
    fields.params = params.empty() ? SmartKey::emptyParams() : std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

domain::SmartKeyActionPtr KeyEditorPanelState::_buildAction() const
{
    constexpr int64_t kEnter = 40;
    if (m_actionType == kText)
        return std::make_shared<const domain::TextBlockAction>(m_text.toStdString());
    if (m_actionType == kMacro) {
        std::vector<domain::MacroStep> steps;
        steps.reserve(m_steps.size());
        for (const MacroStepDraft &draft : m_steps) {
            domain::HidReport report(draft.modifiers, {usageForKeyName(draft.keyName, kEnter)});
            steps.emplace_back(std::move(report), draft.delayMs);
        }
        return std::make_shared<const domain::MacroAction>(std::move(steps));
    }
    return std::make_shared<const domain::KeystrokeAction>(usageForKeyName(m_keyName, kEnter), m_modifiers);
}

QString KeyEditorPanelState::limitLabel(const QString &before, const QString &after)
{
    return limitTextEdit(before, after, kLabelLimit);
}

} // namespace zentile::ui
