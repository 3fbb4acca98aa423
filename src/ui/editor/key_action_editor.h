#pragma once

// The key editor panel: the inspector of the selected widget in the layer editor. It loads
// the widget into an editing state of its own and hands a new SmartKey to the editor only
// when "Apply" is pressed. Made by EditorScreen, one panel per selected widget; GUI thread.

#include "domain/layers/smart_key.h"
#include "ui/editor/key_editor_panel_state.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace zentile::ui {

class KeyDropdown;
class MacroStepsEditor;
class ModifierChips;
class SwatchRow;
class WidgetParamEditor;

// ---- The panel ----

class KeyEditorPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBodyMargin = 16; // left and right of the scrolling body

    // Asks the user for an icon; completes with the icon the widget is to have (the current
    // one when the picker was cancelled).
    using IconChooser = std::function<QCoro::Task<std::optional<int64_t>>(QWidget *parent, std::optional<int64_t> current)>;

    KeyEditorPanel(domain::SmartKeyPtr smartKey, std::function<void(domain::SmartKeyPtr)> onApply,
                   std::function<void()> onDelete, std::function<void()> onClose, QWidget *parent = nullptr);

    KeyEditorPanelState &state() { return m_state; }
    const KeyEditorPanelState &state() const { return m_state; }
    // See KeyEditorPanelState::setSmartKey.
    void setSmartKey(domain::SmartKeyPtr smartKey);
    // Replaces the icon picker (tests).
    void setIconChooser(IconChooser chooser) { m_iconChooser = std::move(chooser); }

    // Hands the edited widget to the editor when the fields differ from it ("Apply", and
    // before a push, a selection change or the panel's closing); true when it did.
    bool applyPendingEdits();

    // Shows the editing state in every control.
    void refresh();

Q_SIGNALS:
    // The draft changed: a field was edited, or the panel was refreshed.
    void draftChanged();

public:
    // Controls, for the screen and for tests.
    QLineEdit *labelField() const { return m_labelField; }
    QLabel *labelCounter() const { return m_counter; }
    QToolButton *iconButton() const { return m_iconButton; }
    SwatchRow *backgroundRow() const { return m_bgRow; }
    SwatchRow *contentRow() const { return m_fgRow; }
    QComboBox *typeBox() const { return m_typeBox; }
    QComboBox *colSpanBox() const { return m_colSpanBox; }
    QComboBox *rowSpanBox() const { return m_rowSpanBox; }
    // The segment of an action kind; none for noop, which has no page of its own.
    QAbstractButton *segment(domain::ActionKind kind) const;
    QWidget *actionSection() const { return m_actionSection; }
    // The controls of the key, text and media pages; their page is made now if it was not yet.
    KeyDropdown *keyDropdown();
    ModifierChips *modifierChips();
    QPlainTextEdit *textField();
    QComboBox *mediaBox();
    MacroStepsEditor *macroEditor() const { return m_macroEditor; }
    WidgetParamEditor *paramEditor() const { return m_paramEditor; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *deleteButton() const { return m_delete; }
    QAbstractButton *closeButton() const { return m_close; }

private:
    void buildBody(QWidget *body);
    // The page of an action kind, made now if it was not yet.
    QWidget *actionPage(domain::ActionKind kind);
    QWidget *addActionPage(QWidget *page);
    QWidget *buildKeystrokePage();
    QWidget *buildTextPage();
    QWidget *buildMediaPage();
    QCoro::Task<> chooseIcon();
    void refreshIconButton();
    void refreshCounter();
    void refreshSpans();
    void refreshMediaBox();

    KeyEditorPanelState m_state;
    std::function<void(domain::SmartKeyPtr)> m_onApply;
    std::function<void()> m_onDelete;
    std::function<void()> m_onClose;
    IconChooser m_iconChooser;
    bool m_refreshing = false;

    QLineEdit *m_labelField = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_iconButton = nullptr;
    SwatchRow *m_bgRow = nullptr;
    SwatchRow *m_fgRow = nullptr;
    QComboBox *m_typeBox = nullptr;
    QComboBox *m_colSpanBox = nullptr;
    QComboBox *m_rowSpanBox = nullptr;
    QButtonGroup *m_segments = nullptr;
    std::array<QAbstractButton *, domain::kActionKindCount> m_segmentButtons{}; // none for noop
    QWidget *m_actionSection = nullptr;
    QWidget *m_pagesHost = nullptr;
    QStackedLayout *m_actionPages = nullptr;
    QWidget *m_keystrokePage = nullptr;
    QWidget *m_textPage = nullptr;
    QWidget *m_macroPage = nullptr;
    QWidget *m_mediaPage = nullptr;
    QComboBox *m_mediaBox = nullptr;
    KeyDropdown *m_keyDropdown = nullptr;
    ModifierChips *m_chips = nullptr;
    QPlainTextEdit *m_textField = nullptr;
    MacroStepsEditor *m_macroEditor = nullptr;
    WidgetParamEditor *m_paramEditor = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_delete = nullptr;
    QAbstractButton *m_close = nullptr;
};

} // namespace zentile::ui
