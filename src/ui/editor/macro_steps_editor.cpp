#include "ui/editor/macro_steps_editor.h"

#include "ui/editor/editor_controls.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/modifier_chips.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zentile::ui {

namespace {

// The controls of a card that Tab reaches, in order.
QList<QWidget *> focusables(QWidget *card)
{
    QList<QWidget *> result;
    for (QWidget *child : card->findChildren<QWidget *>()) {
        // A drop-down's list is a window of its own.
        if ((child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && child->window() == card->window())
            result.append(child);
    }
    return result;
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
    m_rest = new QWidget(this);
    m_rest->setObjectName(QStringLiteral("macroStepsNotShown"));
    // Tab into it makes the next cards and moves on into them.
    m_rest->setFocusPolicy(Qt::TabFocus);
    m_rest->installEventFilter(this);
    m_rest->hide();
    column->addWidget(m_rest);
    auto *add = Theme::makeButton(ButtonKind::Text, tr("Add step"), icons::kAdd, this);
    add->setObjectName(QStringLiteral("addStep"));
    connect(add, &QPushButton::clicked, this, &MacroStepsEditor::addStep);
    m_add = add;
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
    for (int i = 0; i < int(m_cardWidgets.size()); ++i)
        showCard(i);
    m_syncing = false;
    makeCardsUpTo(scrollArea() ? std::max(cardCount(), kFirstCards) : stepCount());
    refreshRest();
}

QWidget *MacroStepsEditor::card(int index)
{
    if (index < 0 || index >= stepCount())
        return nullptr;
    makeCardsUpTo(index + 1);
    return m_cardWidgets[size_t(index)].frame;
}

void MacroStepsEditor::makeCardsUpTo(int count)
{
    count = std::min(count, stepCount());
    if (cardCount() >= count)
        return;
    const bool wasSyncing = std::exchange(m_syncing, true);
    while (cardCount() < count) {
        const int index = cardCount();
        Card card = makeCard(index);
        m_cards->addWidget(card.frame);
        m_cardWidgets.push_back(card);
        if (index == 1)
            card.frame->installEventFilter(this); // laid out: the step between cards is known
        showCard(index);
        // Made later than the controls below it: Tab order follows the steps, then the
        // block of steps not shown, then "Add step".
        const QList<QWidget *> controls = focusables(card.frame);
        QWidget *after = index > 0 ? focusables(m_cardWidgets[size_t(index) - 1].frame).constLast()
                                   : m_rest->previousInFocusChain();
        for (QWidget *control : controls) {
            QWidget::setTabOrder(after, control);
            after = control;
        }
        QWidget::setTabOrder(after, m_rest);
        QWidget::setTabOrder(m_rest, m_add);
    }
    m_syncing = wasSyncing;
    refreshRest();
}

int MacroStepsEditor::cardStep() const
{
    if (m_cardWidgets.empty())
        return 1;
    // Once laid out, from where the cards are: a wrapped caption makes a card taller than
    // its size hint says.
    if (m_cardWidgets.size() >= 2) {
        const int laidOut = m_cardWidgets[1].frame->y() - m_cardWidgets[0].frame->y();
        if (laidOut > 0)
            return laidOut;
    }
    return std::max(1, m_cardWidgets.front().frame->sizeHint().height() + m_cards->spacing());
}

void MacroStepsEditor::refreshRest()
{
    const int notShown = stepCount() - cardCount();
    if (notShown <= 0 || m_cardWidgets.empty()) {
        m_rest->hide();
        return;
    }
    m_rest->setFixedHeight(notShown * cardStep() - m_cards->spacing());
    m_rest->show();
}

QScrollArea *MacroStepsEditor::scrollArea() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

void MacroStepsEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_scroll) {
        m_scroll = scrollArea();
        if (m_scroll) {
            connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MacroStepsEditor::showMoreCards);
            m_scroll->viewport()->installEventFilter(this);
        }
    }
    showMoreCardsLater();
}

bool MacroStepsEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && m_cardWidgets.size() >= 2 && watched == m_cardWidgets[1].frame) {
        showMoreCardsLater();
    } else if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        showMoreCardsLater();
    } else if (watched == m_rest && event->type() == QEvent::FocusIn) {
        const bool backwards = static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason;
        const int first = cardCount();
        makeCardsUpTo(backwards ? stepCount() : first + kFirstCards);
        QWidget *target = nullptr;
        if (backwards && !m_cardWidgets.empty())
            target = focusables(m_cardWidgets.back().frame).constLast();
        else if (first < cardCount())
            target = focusables(m_cardWidgets[size_t(first)].frame).constFirst();
        if (target) {
            const QPointer<QWidget> guard(target);
            QTimer::singleShot(0, this, [guard] {
                if (guard)
                    guard->setFocus(Qt::TabFocusReason);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MacroStepsEditor::showMoreCardsLater()
{
    // Layouts may be running: the cards are made from the event loop.
    if (std::exchange(m_showMorePending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_showMorePending = false;
        showMoreCards();
    });
}

void MacroStepsEditor::showMoreCards()
{
    if (!m_scroll || m_rest->isHidden() || !isVisible())
        return;
    refreshRest(); // the cards' height is known for sure once they are shown
    QWidget *viewport = m_scroll->viewport();
    const int restTop = m_rest->mapTo(viewport, QPoint(0, 0)).y();
    const int reach = 2 * viewport->height();
    if (restTop >= reach)
        return;
    makeCardsUpTo(cardCount() + (reach - restTop) / cardStep() + 1);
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
        m_removeIcon = iconDimmedWhenDisabled(icons::kRemoveCircleOutline); // a macro keeps one step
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
    QScrollArea *scroll = scrollArea();
    if (!scroll || !card(index))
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
