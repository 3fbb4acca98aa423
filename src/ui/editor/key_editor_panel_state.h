#pragma once

// The key editor panel's editing state: the draft of a widget that the panel's controls
// change, loaded from the widget, and the widget "Apply" builds from it. No widgets; GUI
// thread.

#include "domain/actions/smart_key_action.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/smart_key.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/widget_param_editors.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zentile::ui {

// Everything the panel shows of a widget, as the user edits it. The keystroke, text, macro
// and media fields all live side by side, so switching the action kind or the widget type
// loses nothing the user has typed.
struct KeyDraft
{
    QString label;
    std::optional<int64_t> icon;
    std::optional<int64_t> backgroundColor;
    std::optional<int64_t> contentColor; // label and icon
    domain::LayerWidgetType type = domain::LayerWidgetType::key;
    int colSpan = 1;
    int rowSpan = 1;
    // The action page shown for keys and toggles: keystroke, text, macro or consumer.
    domain::ActionKind actionKind = domain::ActionKind::keystroke;
    QString keyName; // empty: no key chosen (a no-op widget)
    int64_t modifiers = 0;
    QString text;
    std::vector<MacroStepDraft> steps; // never empty
    int64_t mediaUsage = 0xCD;         // Play/Pause
    ParamDrafts params;

    // The draft of a widget as the panel opens it.
    static KeyDraft load(const domain::SmartKey &key);

    friend bool operator==(const KeyDraft &, const KeyDraft &) = default;
};

class KeyEditorPanelState
{
public:
    static constexpr int kMaxSpan = domain::kMaxGridSize;
    static constexpr int kLabelLimit = 8;

    explicit KeyEditorPanelState(domain::SmartKeyPtr smartKey);

    // What the controls change.
    KeyDraft &draft() { return m_draft; }
    const KeyDraft &draft() const { return m_draft; }

    // The widget whose position and second caption "Apply" keeps. The editor hands over the
    // key now at the selected index (after a move, say) without reloading the draft.
    void setSmartKey(domain::SmartKeyPtr smartKey);
    const domain::SmartKeyPtr &smartKey() const { return m_smartKey; }

    // The type change rule: spans are raised to the new type's default, never lowered.
    void setType(domain::LayerWidgetType type);
    // "Col span" / "Row span" choices for the current type: its default span up to 8.
    std::vector<int> colSpanChoices() const;
    std::vector<int> rowSpanChoices() const;
    // Whether the action section (key, toggle) or nothing/parameters show.
    bool hasActionSection() const;
    // Records that the user edited a field of the action page shown, also to the value it had:
    // on a page other than the one the widget loaded from, that makes the page's action the
    // widget's.
    void markActionEdited();

    // The widget with the edited fields changed and everything else as it was: a field the
    // user left alone keeps the widget's value, also one the panel cannot show (spans over
    // 8, an empty label, a consumer or unknown action, params of another shape).
    domain::SmartKeyPtr _build() const;
    // Whether _build() differs from the widget: edits not yet applied.
    bool hasPendingEdits() const;
    domain::SmartKeyActionPtr _buildAction() const;

    // The label field's rule for one edit: limitTextEdit with 8 characters.
    static QString limitLabel(const QString &before, const QString &after);

private:
    bool actionEdited() const;

    domain::SmartKeyPtr m_smartKey;
    KeyDraft m_loaded; // as loaded, to tell edited fields from untouched ones
    KeyDraft m_draft;
    std::array<bool, domain::kActionKindCount> m_actionEdited{}; // by page, see markActionEdited
};

} // namespace zentile::ui
