#pragma once

// The key editor panel: the inspector of the selected widget in the layer editor. It loads
// the widget into an editing state of its own and hands a new SmartKey to the editor only
// when "Apply" is pressed. Made by EditorScreen, one panel per selected widget; GUI thread.

#include "domain/actions/smart_key_action.h"
#include "domain/layers/smart_key.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/widget_param_editors.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

// ---- Key names, numbers and modifiers shared by the panel's editors ----

// The naming rule of the key catalog: the fallback without a usage, else the first catalog
// name, else "Key 0x" and the usage in lower-case hex.
QString _nameForUsage(std::optional<int64_t> usage, const QString &fallback);
// The usage of a key name: the catalog's, or the hex number of a "Key 0x…" name (so a usage
// without a catalog name survives a round trip), else `fallback`.
int64_t usageForKeyName(const QString &name, int64_t fallback);
// Entries of a key drop-down: the catalog names in order, plus `current` at the end when
// it is no catalog name.
QStringList keyDropdownEntries(const QString &current);
// A length limit applied to one edit of a text field, counting characters as the user sees
// them: an edit that would pass `limit` is refused when the text was at the limit, and cut
// to `limit` otherwise (a longer text loaded from the phone is kept until it is edited).
QString limitTextEdit(const QString &before, const QString &after, int limit);
int characterCount(const QString &text);

// `_subHeader`: a small heading that shows `text` in capitals, dim, with a little space below.
QLabel *_subHeader(const QString &text, QWidget *parent = nullptr);

// Decimal digits with an optional sign, blanks around them ignored; nothing for other text.
std::optional<int64_t> readInteger(const QString &text);

struct ModifierChip
{
    const char *text;
    int64_t bit;
};
inline constexpr std::array<ModifierChip, 4> kModifierChips{{{"Ctrl", 1}, {"Shift", 2}, {"Alt", 4}, {"Win", 8}}};

// The byte with `bit` set or cleared; every other bit (the right-hand modifiers 16 to 128
// included) is kept.
inline int64_t toggledModifier(int64_t modifiers, int64_t bit, bool on)
{
    return on ? (modifiers | bit) : (modifiers & ~bit);
}

// The four modifier chips. They keep no state: they show the byte they were given and hand
// the changed byte to the action; the owner stores it and calls setModifiers.
class ModifierChips : public QWidget
{
    Q_OBJECT
public:
    ModifierChips(int64_t modifiers, std::function<void(int64_t)> onChange, QWidget *parent = nullptr);
    void setModifiers(int64_t modifiers);
    int64_t modifiers() const { return m_modifiers; }
    QAbstractButton *chip(int index) const { return m_chips[size_t(index)]; }

private:
    int64_t m_modifiers;
    std::function<void(int64_t)> m_onChange;
    std::array<QAbstractButton *, 4> m_chips{};
};

// A labelled drop-down of key names; the current name is listed even when outside the catalog.
class KeyDropdown : public QWidget
{
    Q_OBJECT
public:
    // An empty label shows no caption.
    KeyDropdown(const QString &label, const QString &current, std::function<void(const QString &)> onChoose,
                QWidget *parent = nullptr);
    void setCurrentName(const QString &name);
    QString currentName() const;
    QComboBox *comboBox() const { return m_combo; }

private:
    QComboBox *m_combo;
    std::function<void(const QString &)> m_onChoose;
};

// One wrapping row of colour swatches: "Theme default" first, then the row's colours.
class SwatchRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 22;
    static constexpr int kGap = 2; // space around each swatch

    SwatchRow(std::vector<QRgb> colors, std::optional<int64_t> current,
              std::function<void(std::optional<int64_t>)> onChoose, QWidget *parent = nullptr);
    void setCurrent(std::optional<int64_t> current);
    std::optional<int64_t> current() const { return m_current; }

    // Geometry shared by drawing and hit-testing: swatch `index` (0 = theme default) in a
    // row `width` units wide.
    static QRectF swatchRect(int index, int width);
    // The swatch under `point`, or -1.
    int swatchAt(QPointF point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::vector<QRgb> m_colors;
    std::optional<int64_t> m_current;
    std::function<void(std::optional<int64_t>)> m_onChoose;
};

inline constexpr std::array<QRgb, 8> kBackgroundSwatches{0xFF242830, 0xFF3B2F4F, 0xFF1F3B2F, 0xFF4F2F2F,
                                                         0xFF2F3B4F, 0xFF4F4A2F, 0xFF173A45, 0xFF401F3F};
inline constexpr std::array<QRgb, 8> kContentSwatches{0xFFE8EAF0, 0xFF00E5FF, 0xFF7C4DFF, 0xFF39FF6A,
                                                      0xFFFFC107, 0xFFFF5252, 0xFFFF7EB6, 0xFF8A8F9C};

// ---- The editing state ----

class KeyEditorPanelState : public WidgetParamFields
{
public:
    static constexpr int kMaxSpan = 8;
    static constexpr int kLabelLimit = 8;
    static inline const QString kKeystroke = QStringLiteral("keystroke");
    static inline const QString kText = QStringLiteral("text");
    static inline const QString kMacro = QStringLiteral("macro");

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

    domain::SmartKeyPtr _build() const;
    domain::SmartKeyActionPtr _buildAction() const;

    // The label field's rule for one edit: limitTextEdit with 8 characters.
    static QString limitLabel(const QString &before, const QString &after);

    QString _label;
    std::optional<int64_t> _icon;
    std::optional<int64_t> _bgColor;
    std::optional<int64_t> _fgColor;
    domain::LayerWidgetType _type = domain::LayerWidgetType::key;
    int _colSpan = 1;
    int _rowSpan = 1;
    QString _actionType = kKeystroke;
    QString _keyName = QStringLiteral("Enter");
    int64_t _modifiers = 0;
    QString _text;
    std::vector<MacroStepDraft> _steps;

private:
    domain::SmartKeyPtr m_smartKey;
};

// ---- The panel ----

class KeyEditorPanel : public QWidget
{
    Q_OBJECT
public:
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

    // Shows the editing state in every control.
    void refresh();

    // Controls, for the screen and for tests.
    QLineEdit *labelField() const { return m_labelField; }
    QLabel *labelCounter() const { return m_counter; }
    QToolButton *iconButton() const { return m_iconButton; }
    SwatchRow *backgroundRow() const { return m_bgRow; }
    SwatchRow *contentRow() const { return m_fgRow; }
    QComboBox *typeBox() const { return m_typeBox; }
    QComboBox *colSpanBox() const { return m_colSpanBox; }
    QComboBox *rowSpanBox() const { return m_rowSpanBox; }
    QAbstractButton *segment(const QString &actionType) const;
    QWidget *actionSection() const { return m_actionSection; }
    KeyDropdown *keyDropdown() const { return m_keyDropdown; }
    ModifierChips *modifierChips() const { return m_chips; }
    QPlainTextEdit *textField() const { return m_textField; }
    MacroStepsEditor *macroEditor() const { return m_macroEditor; }
    WidgetParamEditor *paramEditor() const { return m_paramEditor; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *deleteButton() const { return m_delete; }
    QAbstractButton *closeButton() const { return m_close; }

    // `_modifierChips`: the chips control for a byte, handing changes to the action.
    static QWidget *_modifierChips(int64_t modifiers, std::function<void(int64_t)> onChange);

private:
    QWidget *buildBody();
    QCoro::Task<> chooseIcon();
    void refreshIconButton();
    void refreshSpans();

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
    QWidget *m_actionSection = nullptr;
    QStackedLayout *m_actionPages = nullptr;
    QWidget *m_keystrokePage = nullptr;
    QWidget *m_textPage = nullptr;
    QWidget *m_macroPage = nullptr;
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
