#pragma once

// The steps of a macro as editable cards: key, modifiers and the delay after each step.
// Works in place on a list of drafts owned by the key editor panel; GUI thread.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zentile::ui {

class KeyDropdown;
class ModifierChips;

// One editable macro step. A new draft is "Enter" with no modifiers and 40 ms after it.
struct MacroStepDraft
{
    QString keyName = QStringLiteral("Enter");
    int64_t modifiers = 0;
    int64_t delayMs = 40;
    friend bool operator==(const MacroStepDraft &, const MacroStepDraft &) = default;
};

class MacroStepsEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kDelayLabel = QT_TR_NOOP("Delay after (ms)");

    // `drafts` must outlive the editor; the editor adds, removes and changes its elements.
    // `onChanged` runs after every change the host must redraw for (not after delay edits).
    MacroStepsEditor(std::vector<MacroStepDraft> &drafts, std::function<void()> onChanged, QWidget *parent = nullptr);

    // Shows the drafts: adds or removes cards at the end when the step count changed, and
    // updates every card in place.
    void sync();
    // Same as sync(); kept for hosts that redraw after each change.
    void rebuild() { sync(); }
    int cardCount() const { return int(m_cardWidgets.size()); }

    // The new delay for a delay field's text, or the current one when the text does not
    // read as an integer.
    static int64_t delayFromText(const QString &text, int64_t current);

private:
    struct Card
    {
        QWidget *frame = nullptr;
        QLabel *title = nullptr;
        QAbstractButton *remove = nullptr;
        KeyDropdown *keys = nullptr;
        ModifierChips *chips = nullptr;
        QLineEdit *delay = nullptr;
    };

    Card makeCard(int index);
    void showCard(int index);
    void scrollToCard(int index);
    void addStep();
    void removeStep(int index);

    std::vector<MacroStepDraft> &m_drafts;
    std::function<void()> m_onChanged;
    QVBoxLayout *m_cards = nullptr;
    std::vector<Card> m_cardWidgets;
    bool m_syncing = false;
    QIcon m_removeIcon; // made once, for every card
};

} // namespace zentile::ui
