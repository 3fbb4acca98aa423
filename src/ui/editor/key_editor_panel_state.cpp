/*
 * Turns a widget into an editable draft and the edited draft back into a widget. The constructor
 * keeps two copies of the draft, a fixed baseline and the one the controls change. Building starts
 * from the current widget's fields and overwrites only those where the two copies differ, so
 * values the draft had to clamp or simplify survive when untouched. The action has its own test,
 * which also consults the per-page edit marks.
 */
#include "ui/editor/key_editor_panel_state.h"

#include "ui/editor/key_names.h"

#include "domain/layers/key_catalog.h"
#include "domain/layers/widget_types.h"

#include <algorithm>

namespace zentile::ui {

using domain::ActionKind;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

namespace {

// Narrows to int only after clamping, so a huge stored value cannot wrap. With a minimum of 2, a
// stored 12 gives 8 and a stored 1 gives 2.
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

QString enterName()
{
    return _nameForUsage(domain::kEnterUsage, QString());
}

} // namespace

// The draft can hold less than the widget does: spans are clamped and a macro step keeps only its
// first key. _build() therefore compares against a draft loaded the same way, not against the
// widget.
KeyDraft KeyDraft::load(const SmartKey &key)
{
    KeyDraft draft;
    draft.label = QString::fromStdString(key.label());
    draft.icon = key.icon();
    draft.backgroundColor = key.backgroundColorValue();
    draft.contentColor = key.labelColorValue();
    draft.type = key.type();
    const domain::Span minimum = domain::defaultSpan(draft.type);
    draft.colSpan = clampSpan(key.colSpan(), minimum.columns);
    draft.rowSpan = clampSpan(key.rowSpan(), minimum.rows);
    draft.params = ParamDrafts::load(key);

    const domain::SmartKeyAction &action = *key.action();
    // Fills only the fields of the matching kind; the other pages keep their defaults, which
    // actionEdited() relies on after a page switch.
    switch (action.kind()) {
    case ActionKind::keystroke: {
        const auto &keystroke = *action.as<domain::KeystrokeAction>();
        draft.actionKind = ActionKind::keystroke;
        draft.modifiers = keystroke.modifiers();
        draft.keyName = _nameForUsage(keystroke.keyCode(), enterName());
        break;
    }
    case ActionKind::text:
        draft.actionKind = ActionKind::text;
        draft.text = QString::fromStdString(action.as<domain::TextBlockAction>()->text());
        break;
    case ActionKind::macro:
        draft.actionKind = ActionKind::macro;
        for (const auto &step : action.as<domain::MacroAction>()->steps()) {
            const auto &usages = step.report().usages();
            MacroStepDraft stepDraft;
            stepDraft.keyName = _nameForUsage(usages.empty() ? 0 : usages.front(), enterName());
            stepDraft.modifiers = step.report().modifiers();
            stepDraft.delayMs = step.delayAfterMs();
            draft.steps.push_back(stepDraft);
        }
        break;
    case ActionKind::consumer:
        draft.actionKind = ActionKind::consumer;
        draft.mediaUsage = action.as<domain::ConsumerKeyAction>()->usageId();
        break;
    case ActionKind::noop:
        // A no-op shows the keystroke page with no key chosen.
        draft.actionKind = ActionKind::keystroke;
        break;
    }
    // The baseline gets this default step too, so it does not count as an edit.
    if (draft.steps.empty())
        draft.steps.push_back(MacroStepDraft{});
    return draft;
}

KeyEditorPanelState::KeyEditorPanelState(SmartKeyPtr smartKey)
    : m_smartKey(std::move(smartKey))
{
    Q_ASSERT(m_smartKey);
    m_loaded = KeyDraft::load(*m_smartKey);
    m_draft = m_loaded;
}

// Replaces the base _build() starts from but leaves both drafts alone, so edits are still judged
// against the widget first loaded and then laid over the new one. Null is ignored, which keeps
// m_smartKey non-null.
void KeyEditorPanelState::setSmartKey(SmartKeyPtr smartKey)
{
    if (smartKey)
        m_smartKey = std::move(smartKey);
}

void KeyEditorPanelState::setType(LayerWidgetType type)
{
    m_draft.type = type;
    const domain::Span minimum = domain::defaultSpan(type);
    // A span of 1 becomes 2 if the new type's default is 2, and stays 2 after switching back.
    m_draft.colSpan = std::max(m_draft.colSpan, minimum.columns);
    m_draft.rowSpan = std::max(m_draft.rowSpan, minimum.rows);
}

std::vector<int> KeyEditorPanelState::colSpanChoices() const
{
    return spanChoices(domain::defaultSpan(m_draft.type).columns);
}

std::vector<int> KeyEditorPanelState::rowSpanChoices() const
{
    return spanChoices(domain::defaultSpan(m_draft.type).rows);
}

bool KeyEditorPanelState::hasActionSection() const
{
    return domain::widgetTypeInfo(m_draft.type).hasAction;
}

// Marks the page shown at the time of the call, so actionKind must already name the page the edit
// belongs to.
void KeyEditorPanelState::markActionEdited()
{
    m_actionEdited[std::size_t(m_draft.actionKind)] = true;
}

SmartKeyPtr KeyEditorPanelState::_build() const
{
    const KeyDraft &was = m_loaded;
    const KeyDraft &now = m_draft;
    SmartKey::Fields fields = m_smartKey->fields();
    const bool typeEdited = now.type != was.type;
    const domain::Span minimum = domain::defaultSpan(now.type);
    fields.type = now.type;
    // A widget 12 columns wide loads as 8 in both drafts, so its 12 is kept until the user picks
    // another span.
    if (now.colSpan != was.colSpan)
        fields.colSpan = clampSpan(now.colSpan, minimum.columns);
    if (now.rowSpan != was.rowSpan)
        fields.rowSpan = clampSpan(now.rowSpan, minimum.rows);
    // An emptied label is stored as a question mark; one that was already empty and left alone
    // stays empty.
    if (now.label != was.label)
        fields.label = now.label.isEmpty() ? std::string("?") : now.label.toStdString();
    if (now.backgroundColor != was.backgroundColor)
        fields.backgroundColorValue = now.backgroundColor;
    if (now.contentColor != was.contentColor)
        fields.labelColorValue = now.contentColor;
    if (now.icon != was.icon)
        fields.icon = now.icon;
    // A type without an action drops the old one only when the type was changed. Coming from such
    // a type, the page shown is built even if the user did not touch it.
    if (!hasActionSection()) {
        if (typeEdited)
            fields.action = domain::NoopAction::instance();
    } else if (actionEdited() || (typeEdited && !domain::widgetTypeInfo(was.type).hasAction)) {
        fields.action = _buildAction();
    }
    domain::Json params = typeEdited ? now.params.build(now.type)
                                     : now.params.merge(now.type, was.params, *m_smartKey->params());
    fields.params = params.empty() ? SmartKey::emptyParams() : std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

bool KeyEditorPanelState::hasPendingEdits() const
{
    // Compares the serialized widgets, not the drafts, so an edit that builds the same widget is
    // not pending: clearing a label that was a question mark stores a question mark again.
    return _build()->toJson() != m_smartKey->toJson();
}

bool KeyEditorPanelState::actionEdited() const
{
    const KeyDraft &was = m_loaded;
    const KeyDraft &now = m_draft;
    // Showing another page is no edit: only a field of the page shown changes the action.
    // The fields of the pages the widget did not load from hold their defaults, so any value
    // the user set differs from them, and one set to its default was marked. On the page the
    // widget loaded from, a field edited back to its value is no change (what the page cannot
    // show, a chord's other keys say, is kept).
    if (now.actionKind != was.actionKind && m_actionEdited[std::size_t(now.actionKind)])
        return true;
    switch (now.actionKind) {
    case ActionKind::keystroke:
        return now.keyName != was.keyName || now.modifiers != was.modifiers;
    case ActionKind::text:
        return now.text != was.text;
    case ActionKind::macro:
        return now.steps != was.steps;
    case ActionKind::consumer:
        return now.mediaUsage != was.mediaUsage;
    case ActionKind::noop:
        break;
    }
    return false;
}

domain::SmartKeyActionPtr KeyEditorPanelState::_buildAction() const
{
    switch (m_draft.actionKind) {
    case ActionKind::text:
        return std::make_shared<const domain::TextBlockAction>(m_draft.text.toStdString());
    case ActionKind::consumer:
        return std::make_shared<const domain::ConsumerKeyAction>(m_draft.mediaUsage);
    case ActionKind::macro: {
        std::vector<domain::MacroStep> steps;
        steps.reserve(m_draft.steps.size());
        for (const MacroStepDraft &draft : m_draft.steps) {
            // Each step is rebuilt with exactly one key; a name that cannot be resolved becomes
            // Enter.
            domain::HidReport report(draft.modifiers, {usageForKeyName(draft.keyName, domain::kEnterUsage)});
            steps.emplace_back(std::move(report), draft.delayMs);
        }
        return std::make_shared<const domain::MacroAction>(std::move(steps));
    }
    case ActionKind::keystroke:
    case ActionKind::noop:
        break;
    }
    // Tested before the lookup, whose fallback is Enter. Modifiers without a key therefore build a
    // no-op.
    if (m_draft.keyName.isEmpty())
        return domain::NoopAction::instance(); // no key chosen yet
    return std::make_shared<const domain::KeystrokeAction>(usageForKeyName(m_draft.keyName, domain::kEnterUsage),
                                                           m_draft.modifiers);
}

QString KeyEditorPanelState::limitLabel(const QString &before, const QString &after)
{
    return limitTextEdit(before, after, kLabelLimit);
}

} // namespace zentile::ui
