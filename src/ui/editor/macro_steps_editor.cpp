#include "ui/editor/macro_steps_editor.h"

#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/modifier_chips.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_icon.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentile::ui {

MacroStepsEditor::MacroStepsEditor(std::vector<MacroStepDraft> &drafts, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_drafts(drafts)
    , m_onChanged(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    column->addLayout(m_cards);
    auto *add = Theme::makeButton(ButtonKind::Text, QStringLiteral("Add step"), icons::kAdd, this);
    add->setObjectName(QStringLiteral("addStep"));
    connect(add, &QPushButton::clicked, this, &MacroStepsEditor::addStep);
    column->addWidget(add, 0, Qt::AlignLeft);
    rebuild();
}

int64_t MacroStepsEditor::delayFromText(const QString &text, int64_t current)
{
    return readInteger(text).value_or(current);
}

void MacroStepsEditor::rebuild()
{
    // The card whose control asked for the change may still be on the call stack.
    for (const QPointer<QWidget> &card : m_cardWidgets) {
        if (card) {
            card->hide();
            m_cards->removeWidget(card);
            card->deleteLater();
        }
    }
    m_cardWidgets.clear();
    for (int i = 0; i < int(m_drafts.size()); ++i) {
        QWidget *card = makeCard(i);
        m_cards->addWidget(card);
        m_cardWidgets.emplace_back(card);
    }
}

QWidget *MacroStepsEditor::makeCard(int index)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("macroStepCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 8, 12);
    column->setSpacing(6);

    auto *title = new QHBoxLayout;
    auto *caption = Theme::makeLabel(QStringLiteral("Step %1").arg(index + 1), TextStyle::TitleSmall, QColor(), card);
    caption->setObjectName(QStringLiteral("stepTitle"));
    title->addWidget(caption);
    title->addStretch();
    auto *remove = Theme::makeButton(ButtonKind::Icon, QStringLiteral("Remove step"), icons::kRemoveCircleOutline, card);
    remove->setObjectName(QStringLiteral("removeStep"));
    remove->setEnabled(m_drafts.size() >= 2);
    connect(remove, &QPushButton::clicked, this, [this, index] { removeStep(index); });
    title->addWidget(remove);
    column->addLayout(title);

    const MacroStepDraft &draft = m_drafts[size_t(index)];
    auto *keys = new KeyDropdown(QString(), draft.keyName,
                                 [this, index](const QString &name) {
                                     if (index >= int(m_drafts.size()))
                                         return;
                                     m_drafts[size_t(index)].keyName = name;
                                     if (m_onChanged)
                                         m_onChanged();
                                 },
                                 card);
    keys->setObjectName(QStringLiteral("stepKey"));
    column->addWidget(keys);

    auto *chips = new ModifierChips(draft.modifiers,
                                    [this, index](int64_t modifiers) {
                                        if (index >= int(m_drafts.size()))
                                            return;
                                        m_drafts[size_t(index)].modifiers = modifiers;
                                        if (m_onChanged)
                                            m_onChanged();
                                    },
                                    card);
    chips->setObjectName(QStringLiteral("stepModifiers"));
    column->addWidget(chips);

    column->addWidget(Theme::makeLabel(kDelayLabel, TextStyle::BodySmall, Theme::white(0.6), card));
    auto *delay = new QLineEdit(QString::number(draft.delayMs), card);
    delay->setObjectName(QStringLiteral("stepDelay"));
    delay->setAccessibleName(kDelayLabel);
    delay->setInputMethodHints(Qt::ImhDigitsOnly);
    // Read on every change; nothing else on screen depends on it, so no redraw.
    connect(delay, &QLineEdit::textChanged, this, [this, index](const QString &text) {
        if (index >= int(m_drafts.size()))
            return;
        MacroStepDraft &target = m_drafts[size_t(index)];
        target.delayMs = delayFromText(text, target.delayMs);
    });
    column->addWidget(delay);
    return card;
}

void MacroStepsEditor::addStep()
{
    m_drafts.push_back(MacroStepDraft{});
    if (m_onChanged)
        m_onChanged();
    else
        rebuild();
}

void MacroStepsEditor::removeStep(int index)
{
    if (m_drafts.size() < 2 || index < 0 || index >= int(m_drafts.size()))
        return;
    m_drafts.erase(m_drafts.begin() + index);
    if (m_onChanged)
        m_onChanged();
    else
        rebuild();
}

} // namespace zentile::ui
