#pragma once

// The key editor panel's editing state: the fields the panel shows, loaded from a widget,
// and the widget "Apply" builds from them. No widgets; GUI thread.

#include "domain/actions/smart_key_action.h"
#include "domain/layers/smart_key.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/widget_param_editors.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zentile::ui {

class KeyEditorPanelState : public WidgetParamFields
{
public:
    static constexpr int kMaxSpan = 8;
    static constexpr int kLabelLimit = 8;
    static inline const QString kKeystroke = QStringLiteral("keystroke");
    static inline const QString kText = QStringLiteral("text");
    static inline const QString kMacro = QStringLiteral("macro");
    static inline const QString kMedia = QStringLiteral("media");

    explicit KeyEditorPanelState(domain::SmartKeyPtr smartKey);

    // The widget whose position and second caption "Apply" keeps. The editor hands over the
    // key now at the selected index (after a move, say) without reloading the fields.
    void setSmartKey(domain::SmartKeyPtr smartKey);
    const domain::SmartKeyPtr &smartKey() const { return m_smartKey; }

    // The type change rule: spans are raised to the new type's default, never lowered.
    void setType(domain::LayerWidgetType type);
    // "Col span" / "Row span" choices for the current type: its default span up to 8.
    std::vector<int> colSpanChoices() const;
    std::vector<int> rowSpanChoices() const;
    // Whether the action section (key, toggle) or nothing/parameters show.
    bool hasActionSection() const;

    // The widget with the edited fields changed and everything else as it was: a field the
    // user left alone keeps the widget's value, also one the panel cannot show (spans over
    // 8, an empty label, a consumer or unknown action, params of another shape).
    domain::SmartKeyPtr _build() const;
    // Whether _build() differs from the widget: edits not yet applied.
    bool hasPendingEdits() const;
    domain::SmartKeyActionPtr _buildAction() const;

    // The label field's rule for one edit: limitTextEdit with 8 characters.
    static QString limitLabel(const QString &before, const QString &after);

    QString m_label;
    std::optional<int64_t> m_icon;
    std::optional<int64_t> m_bgColor;
    std::optional<int64_t> m_fgColor;
    domain::LayerWidgetType m_type = domain::LayerWidgetType::key;
    int m_colSpan = 1;
    int m_rowSpan = 1;
    QString m_actionType = kKeystroke;
    QString m_keyName; // empty: no key chosen (a no-op widget)
    int64_t m_modifiers = 0;
    QString m_text;
    std::vector<MacroStepDraft> m_steps;
    int64_t m_mediaUsage = 0xCD; // Play/Pause

private:
    bool actionEdited() const;

    domain::SmartKeyPtr m_smartKey;
    // The fields as loaded, to tell edited fields from untouched ones.
    std::shared_ptr<const KeyEditorPanelState> m_loaded;
};

} // namespace zentile::ui
