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
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zentile::ui {

namespace {

// The remove icon, dim when the button is disabled (a macro keeps at least one step).
QIcon removeIcon()
{
    QIcon icon;
    for (const auto &[mode, color] : {std::pair{QIcon::Normal, Theme::white(0.7)}, std::pair{QIcon::Active, Theme::white(0.7)},
                                      std::pair{QIcon::Disabled, Theme::white(0.22)}}) {
        const QIcon source = materialIcon(icons::kRemoveCircleOutline).icon(color);
        for (int size : {20, 40})
            icon.addPixmap(source.pixmap(size, size), mode);
    }
    return icon;
}

} // namespace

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
    auto *add = Theme::makeButton(ButtonKind::Text, tr("Add step"), icons::kAdd, this);
    add->setObjectName(QStringLiteral("addStep"));
    connect(add, &QPushButton::clicked, this, &MacroStepsEditor::addStep);
    column->addWidget(add, 0, Qt::AlignLeft);
    sync();
}

int64_t MacroStepsEditor::delayFromText(const QString &text, int64_t current)
{
    return readInteger(text).value_or(current);
}

void MacroStepsEditor::sync()
{
    m_syncing = true;
    while (m_cardWidgets.size() > m_drafts.size()) {
        // The card whose control asked for the change may still be on the call stack.
        QWidget *frame = m_cardWidgets.back().frame;
        m_cardWidgets.pop_back();
        frame->hide();
        m_cards->removeWidget(frame);
        frame->deleteLater();
    }
    while (m_cardWidgets.size() < m_drafts.size()) {
        Card card = makeCard(int(m_cardWidgets.size()));
        m_cards->addWidget(card.frame);
        m_cardWidgets.push_back(card);
    }
    for (int i = 0; i < int(m_cardWidgets.size()); ++i)
        showCard(i);
    m_syncing = false;
}

void MacroStepsEditor::showCard(int index)
{
    const Card &card = m_cardWidgets[size_t(index)];
    const MacroStepDraft &draft = m_drafts[size_t(index)];
    card.remove->setEnabled(m_drafts.size() >= 2);
    card.keys->setCurrentName(draft.keyName);
    card.chips->setModifiers(draft.modifiers);
    const QString delay = QString::number(draft.delayMs);
    // A delay being typed that reads as the same number is left as typed.
    if (delayFromText(card.delay->text(), draft.delayMs + 1) != draft.delayMs)
        card.delay->setText(delay);
}

MacroStepsEditor::Card MacroStepsEditor::makeCard(int index)
{
    Card result;
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("macroStepCard"));
    result.frame = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 8, 12);
    column->setSpacing(6);

    auto *title = new QHBoxLayout;
    auto *caption = Theme::makeLabel(tr("Step %1").arg(index + 1), TextStyle::TitleSmall, QColor(), card);
    caption->setObjectName(QStringLiteral("stepTitle"));
    result.title = caption;
    title->addWidget(caption);
    title->addStretch();
    // Its icon is this editor's own, dim when disabled, so the button takes no theme icon.
    auto *remove = Theme::makeButton(ButtonKind::Icon, tr("Remove step"), 0, card);
    remove->setObjectName(QStringLiteral("removeStep"));
    if (m_removeIcon.isNull())
        m_removeIcon = removeIcon();
    remove->setIcon(m_removeIcon);
    remove->setIconSize(QSize(20, 20));
    connect(remove, &QPushButton::clicked, this, [this, index] { removeStep(index); });
    result.remove = remove;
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
    result.keys = keys;
    column->addWidget(keys);

    auto *chips = new ModifierChips(draft.modifiers,
                                    [this, index](int64_t modifiers) {
                                        if (index >= int(m_drafts.size()))
                                            return;
                                        m_drafts[size_t(index)].modifiers = modifiers;
                                        if (m_onChanged)
                                            m_onChanged();
                                        else
                                            sync();
                                    },
                                    card);
    chips->setObjectName(QStringLiteral("stepModifiers"));
    result.chips = chips;
    column->addWidget(chips);

    column->addWidget(Theme::makeLabel(tr(kDelayLabel), TextStyle::BodySmall, Theme::white(0.6), card));
    auto *delay = new QLineEdit(QString::number(draft.delayMs), card);
    delay->setObjectName(QStringLiteral("stepDelay"));
    delay->setAccessibleName(tr(kDelayLabel));
    delay->setInputMethodHints(Qt::ImhDigitsOnly);
    // Read on every change; nothing else on screen depends on it, so no redraw.
    connect(delay, &QLineEdit::textChanged, this, [this, index](const QString &text) {
        if (m_syncing || index >= int(m_drafts.size()))
            return;
        MacroStepDraft &target = m_drafts[size_t(index)];
        target.delayMs = delayFromText(text, target.delayMs);
    });
    result.delay = delay;
    column->addWidget(delay);
    return result;
}

void MacroStepsEditor::scrollToCard(int index)
{
    QScrollArea *scroll = nullptr;
    for (QWidget *up = parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    if (!scroll || index < 0 || index >= int(m_cardWidgets.size()))
        return;
    // Once the layouts have placed the new card.
    const QPointer<QWidget> card = m_cardWidgets[size_t(index)].frame;
    const QPointer<QScrollArea> area = scroll;
    QTimer::singleShot(0, this, [card, area] {
        if (card && area)
            area->ensureWidgetVisible(card, 0, 16);
    });
}

void MacroStepsEditor::addStep()
{
    m_drafts.push_back(MacroStepDraft{});
    if (m_onChanged)
        m_onChanged();
    else
        sync();
    scrollToCard(int(m_drafts.size()) - 1);
}

void MacroStepsEditor::removeStep(int index)
{
    if (m_drafts.size() < 2 || index < 0 || index >= int(m_drafts.size()))
        return;
    m_drafts.erase(m_drafts.begin() + index);
    if (m_onChanged)
        m_onChanged();
    else
        sync();
}

} // namespace zentile::ui
