#pragma once

// The steps of a macro as editable cards: key, modifiers and the delay after each step.
// Works in place on a list of drafts owned by the key editor panel; GUI thread.
// Inside a scroll area, cards are made for the first steps at once and for the others as
// they come near the visible part (a long macro opens without making all its cards); a
// block of their height stands for the steps whose cards are not made yet.

#include "domain/actions/hid_command.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zentile::ui {

class KeyDropdown;
class ModifierChips;

// One editable macro step. A new draft is "Enter" with no modifiers and the default pause
// after it.
struct MacroStepDraft
{
    QString keyName = QStringLiteral("Enter");
    int64_t modifiers = 0;
    int64_t delayMs = domain::kDefaultStepDelayMs;
    friend bool operator==(const MacroStepDraft &, const MacroStepDraft &) = default;
};

// Turns key presses into macro steps while "Record" runs: each press of a key other than a
// modifier is a step with the modifiers held, and the time to the next press, rounded to
// 10 ms, is the step's delay after it (the last step gets the default pause). Keys that no
// catalog name stands for are left out. No widgets.
class MacroRecording
{
public:
    // `key` and `modifiers` as a key event gives them; `atMs` on any steady clock.
    void keyPressed(int key, Qt::KeyboardModifiers modifiers, int64_t atMs);
    const std::vector<MacroStepDraft> &steps() const { return m_steps; }
    // The catalog name of a Qt key, with the keypad flag; empty when there is none.
    static QString keyName(int key, Qt::KeyboardModifiers modifiers);

private:
    std::vector<MacroStepDraft> m_steps;
    int64_t m_lastAtMs = 0;
};

class MacroStepsEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kDelayLabel = QT_TR_NOOP("Delay after (ms)");
    // Cards made at once inside a scroll area; the others follow as they come into reach.
    static constexpr int kFirstCards = 4;

    // `drafts` must outlive the editor; the editor adds, removes and changes its elements.
    // `onChanged` runs after every change the host must redraw for (not after delay edits).
    MacroStepsEditor(std::vector<MacroStepDraft> &drafts, std::function<void()> onChanged, QWidget *parent = nullptr);
    ~MacroStepsEditor() override;

    // Shows the drafts: adds or removes cards at the end when the step count changed, and
    // updates every card made so far in place.
    void sync();
    // Same as sync(); kept for hosts that redraw after each change.
    void rebuild() { sync(); }
    int stepCount() const { return int(m_drafts.size()); }
    // Cards made so far, for the first steps.
    int cardCount() const { return int(m_cardWidgets.size()); }
    // The card of step `index` (from 0), made now if it was not yet; null past the end.
    QWidget *card(int index);

    // Moves step `from` to place `to`, the others closing up (the drag handle and Alt+Up or
    // Alt+Down on a card's controls do this).
    void moveStep(int from, int to);

    // "Record": captures the keys pressed while the studio has focus until Stop or Esc, and
    // adds them as steps (they replace a macro that is still the one untouched default step).
    void startRecording();
    void stopRecording();
    bool isRecording() const { return m_recording != nullptr; }
    QAbstractButton *recordButton() const { return m_record; }

    // The new delay for a delay field's text, or the current one when the text does not
    // read as an integer.
    static int64_t delayFromText(const QString &text, int64_t current);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Card
    {
        QWidget *frame = nullptr;
        QAbstractButton *handle = nullptr; // drag to reorder
        QLabel *title = nullptr;
        QAbstractButton *remove = nullptr;
        KeyDropdown *keys = nullptr;
        ModifierChips *chips = nullptr;
        QLineEdit *delay = nullptr;
    };

    Card makeCard(int index);
    void makeCardsUpTo(int count);
    // Makes the cards that the visible part of the scroll area, or the page below it, reaches.
    void showMoreCards();
    void showMoreCardsLater();
    void refreshRest();
    int cardStep() const;
    QScrollArea *scrollArea() const;
    void showCard(int index);
    void scrollToCard(int index);
    void addStep();
    void removeStep(int index);
    void changed();
    // The card holding `widget`, or -1.
    int cardIndexOf(const QObject *widget) const;
    int cardIndexAt(QPoint global) const;
    bool handleCardEvent(QObject *watched, QEvent *event);
    void recordEvent(QEvent *event);

    std::vector<MacroStepDraft> &m_drafts;
    std::function<void()> m_onChanged;
    QVBoxLayout *m_cards = nullptr;
    QWidget *m_rest = nullptr; // stands for the steps whose cards are not made yet
    QAbstractButton *m_add = nullptr;
    QPointer<QScrollArea> m_scroll; // watched once shown
    bool m_showMorePending = false;
    std::vector<Card> m_cardWidgets;
    bool m_syncing = false;
    QIcon m_removeIcon; // made once, for every card
    int m_dragFrom = -1;
    QAbstractButton *m_record = nullptr;
    std::unique_ptr<MacroRecording> m_recording;
    std::unique_ptr<QObject> m_recordFilter; // on the application while recording
    QElapsedTimer m_recordClock;
};

} // namespace zentile::ui
