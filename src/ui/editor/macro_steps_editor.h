#pragma once

// The steps of a macro as editable cards: key, modifiers and the delay after each step.
// Works in place on a list of drafts owned by the key editor panel; GUI thread.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace zentile::ui {

// One editable macro step. A new draft is "Enter" with no modifiers and 40 ms after it.
struct MacroStepDraft
{
    QString keyName = QStringLiteral("Enter");
    int64_t modifiers = 0;
    int64_t delayMs = 40;
};

class MacroStepsEditor : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDelayLabel = QStringLiteral("Delay after (ms)");

    // `drafts` must outlive the editor; the editor adds, removes and changes its elements.
    // `onChanged` runs after every change the host must redraw for (not after delay edits).
    MacroStepsEditor(std::vector<MacroStepDraft> &drafts, std::function<void()> onChanged, QWidget *parent = nullptr);

    // Draws the cards anew from the drafts.
    void rebuild();

    // The new delay for a delay field's text, or the current one when the text does not
    // read as an integer.
    static int64_t delayFromText(const QString &text, int64_t current);

private:
    QWidget *makeCard(int index);
    void addStep();
    void removeStep(int index);

    std::vector<MacroStepDraft> &m_drafts;
    std::function<void()> m_onChanged;
    QVBoxLayout *m_cards = nullptr;
    std::vector<QPointer<QWidget>> m_cardWidgets;
};

} // namespace zentile::ui
