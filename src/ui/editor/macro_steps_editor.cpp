/*
 * Turns a shared list of step drafts into a column of cards and writes each edit straight back
 * into that list. A card belongs to a place in the list, not to a step: adding, removing or moving
 * changes the drafts, then changed() asks the host to redraw, or calls sync() itself when there is
 * no host callback, and the cards are refilled by index. Inside a scroll area further cards are
 * made as scrolling, layout or Tab brings them into reach, with a spacer keeping the column's
 * height. One event filter serves these triggers, dragging, Alt+Up and Alt+Down, and recording,
 * where a MacroRecording gathers key presses that stopRecording() appends as drafts.
 */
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
#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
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
#include <utility>

namespace zentile::ui {

namespace {

constexpr int kDragIndicator = 0xE207; // "drag_indicator"

// The controls of a card that Tab reaches, in order.
QList<QWidget *> focusables(QWidget *card)
{
    // The policy is compared with the whole TabFocus bit, so a StrongFocus control counts and a
    // click-only one does not. Callers take constFirst() and constLast() of the result, so a card
    // must keep at least one such control; the delay field is one.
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
    // The filter sees the FocusIn that turns this spacer into real cards.
    m_rest->installEventFilter(this);
    m_rest->hide();
    column->addWidget(m_rest);
    auto *add = Theme::makeButton(ButtonKind::Text, tr("Add step"), icons::kAdd, this);
    add->setObjectName(QStringLiteral("addStep"));
    connect(add, &QPushButton::clicked, this, &MacroStepsEditor::addStep);
    m_add = add;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(add);
    auto *record = Theme::makeButton(ButtonKind::Text, tr("Record"), icons::kRadioButtonChecked, this);
    record->setObjectName(QStringLiteral("recordSteps"));
    record->setToolTip(tr("Adds the keys you press as steps, until Stop or Esc"));
    connect(record, &QPushButton::clicked, this, [this] {
        if (isRecording())
            stopRecording();
        else
            startRecording();
    });
    m_record = record;
    buttons->addWidget(record);
    buttons->addStretch();
    column->addLayout(buttons);
    // Must come last: making cards sets the Tab order through m_rest, m_add and m_record, so all
    // three have to exist by now.
    sync();
}

MacroStepsEditor::~MacroStepsEditor()
{
    // The application-wide filter is installed just for the time of a recording, so it is taken
    // off here only if one is still running.
    if (isRecording())
        qApp->removeEventFilter(this);
}

int64_t MacroStepsEditor::delayFromText(const QString &text, int64_t current)
{
    return readInteger(text).value_or(current);
}

void MacroStepsEditor::sync()
{
    // While this is set, the delay field's textChanged handler ignores the texts that showCard()
    // writes, so a refresh is not taken for typing.
    m_syncing = true;
    while (m_cardWidgets.size() > m_drafts.size()) {
        // The card whose control asked for the change may still be on the call stack.
        QWidget *frame = m_cardWidgets.back().frame;
        // Cards go from the end whichever step was removed, because the remaining ones are
        // refilled by place. Once out of m_cardWidgets, a card that still awaits deletion gets -1
        // from cardIndexOf(), so its late events are ignored.
        m_cardWidgets.pop_back();
        frame->hide();
        m_cards->removeWidget(frame);
        frame->deleteLater();
    }
    for (int i = 0; i < int(m_cardWidgets.size()); ++i)
        showCard(i);
    m_syncing = false;
    // Cards already made are kept, so a redraw does not shrink the list under the user. The scroll
    // area is looked up through the parents at this moment: an editor built before it is placed
    // inside one makes the cards for all its steps at once.
    makeCardsUpTo(scrollArea() ? std::max(cardCount(), kFirstCards) : stepCount());
    // Needed even after the call above, which returns early when no card is missing although the
    // number of steps without a card may have changed.
    refreshRest();
}

QWidget *MacroStepsEditor::card(int index)
{
    if (index < 0 || index >= stepCount())
        return nullptr;
    // Cards exist without gaps from step 0, so asking for a far step also makes those before it:
    // with 4 cards made, card(9) makes six more.
    makeCardsUpTo(index + 1);
    return m_cardWidgets[size_t(index)].frame;
}

void MacroStepsEditor::makeCardsUpTo(int count)
{
    count = std::min(count, stepCount());
    if (cardCount() >= count)
        return;
    // The old value is put back at the end rather than cleared, so a call from within another
    // refresh does not end that refresh's protection.
    const bool wasSyncing = std::exchange(m_syncing, true);
    while (cardCount() < count) {
        const int index = cardCount();
        Card card = makeCard(index);
        m_cards->addWidget(card.frame);
        m_cardWidgets.push_back(card);
        if (index == 1)
            card.frame->installEventFilter(this); // laid out: the step between cards is known
        // The card must already be in m_cardWidgets, since showCard() looks it up there by index.
        showCard(index);
        // Made later than the controls below it: Tab order follows the steps, then the
        // block of steps not shown, then "Add step".
        const QList<QWidget *> controls = focusables(card.frame);
        // The chain continues from the last control of the card before. The first card has none,
        // so it goes in just ahead of the spacer, behind whatever widget came before that.
        QWidget *after = index > 0 ? focusables(m_cardWidgets[size_t(index) - 1].frame).constLast()
                                   : m_rest->previousInFocusChain();
        for (QWidget *control : controls) {
            QWidget::setTabOrder(after, control);
            after = control;
        }
        for (QWidget *control : controls)
            control->installEventFilter(this); // Alt+Up and Alt+Down move the step
        QWidget::setTabOrder(after, m_rest);
        QWidget::setTabOrder(m_rest, m_add);
        QWidget::setTabOrder(m_add, m_record);
    }
    m_syncing = wasSyncing;
    refreshRest();
}

// The distance from the top of one card to the top of the next, spacing included. It is at least 1
// because showMoreCards() divides by it.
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
    // A run of n cards has n - 1 gaps inside it, and the layout adds the gap above the spacer
    // itself. With a step of 158 and a spacing of 8, three missing cards need 3 * 158 - 8 = 466
    // pixels.
    m_rest->setFixedHeight(notShown * cardStep() - m_cards->spacing());
    m_rest->show();
}

// Finds the nearest scroll area among the ancestors, or null when the editor stands outside one.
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
    // Done on the first show that finds a scroll area; later shows skip it, so the scroll bar is
    // not connected twice.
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
    // The filter is on the application at this time, so this must come before the card handling:
    // otherwise Alt+Up would move a step instead of being recorded. Mouse events are not held
    // back, which lets a click on Stop work.
    if (m_recording && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // While recording, keys make steps and do nothing else: no shortcut, no typing.
        recordEvent(event);
        event->accept();
        return true;
    }
    if (handleCardEvent(watched, event))
        return true;
    // The second card moves when the layout first places it or when the first card changes height.
    // Either way cardStep() may now give another value, so the reach is worked out again.
    if (event->type() == QEvent::Move && m_cardWidgets.size() >= 2 && watched == m_cardWidgets[1].frame) {
        showMoreCardsLater();
    } else if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        showMoreCardsLater();
    } else if (watched == m_rest && event->type() == QEvent::FocusIn) {
        // Shift+Tab enters the spacer from below, where the next control up belongs to the last
        // step, so all the cards are needed. Tab from above needs just the next few: with 10 steps
        // and 4 cards it makes cards 5 to 8 and goes to the first control of card 5.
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
            // Focus is still changing while this event is handled, so the move to the card waits
            // for the event loop. The guard covers a card deleted in the meantime.
            QTimer::singleShot(0, this, [guard] {
                if (guard)
                    guard->setFocus(Qt::TabFocusReason);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Several requests before the event loop runs again, as during a resize, end in a single check.
void MacroStepsEditor::showMoreCardsLater()
{
    // Layouts may be running: the cards are made from the event loop.
    if (std::exchange(m_showMorePending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that layout changes caused by the new cards can ask for
        // another check.
        m_showMorePending = false;
        showMoreCards();
    });
}

void MacroStepsEditor::showMoreCards()
{
    // A hidden spacer means no step lacks a card, and positions in an editor that is not visible
    // say nothing about what the user can see.
    if (!m_scroll || m_rest->isHidden() || !isVisible())
        return;
    refreshRest(); // the cards' height is known for sure once they are shown
    QWidget *viewport = m_scroll->viewport();
    const int restTop = m_rest->mapTo(viewport, QPoint(0, 0)).y();
    const int reach = 2 * viewport->height();
    if (restTop >= reach)
        return;
    // Makes enough cards to push the spacer past two viewport heights. With a viewport of 600, the
    // spacer at 900 and a step of 150, that is (1200 - 900) / 150 + 1 = 3 cards. A spacer scrolled
    // above the top has a negative position and gets more.
    makeCardsUpTo(cardCount() + (reach - restTop) / cardStep() + 1);
}

void MacroStepsEditor::showCard(int index)
{
    const Card &card = m_cardWidgets[size_t(index)];
    const MacroStepDraft &draft = m_drafts[size_t(index)];
    card.remove->setEnabled(m_drafts.size() >= 2);
    card.keys->setCurrentName(draft.keyName);
    card.chips->setModifiers(draft.modifiers);
    // The comparison below passes the draft's delay plus 1 as fallback, so unreadable text never
    // counts as equal and is replaced. For a delay of 50, "050" stays as typed, while "x" reads as
    // 51 and becomes "50".
    const QString delay = QString::number(draft.delayMs);
    // A delay being typed that reads as the same number is left as typed.
    if (delayFromText(card.delay->text(), draft.delayMs + 1) != draft.delayMs)
        card.delay->setText(delay);
}

// Builds the card for a place in the list. Its handlers capture the index and not a pointer to the
// draft, because the vector moves its elements when it grows or a step is erased. They check the
// index again when called, since a card can briefly outlive its step.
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
    title->setSpacing(4);
    // Dragged up or down, it moves the step; the keyboard has Alt+Up and Alt+Down.
    auto *handle = Theme::makeButton(ButtonKind::Icon, tr("Drag to reorder"), 0, card);
    handle->setObjectName(QStringLiteral("dragStep"));
    handle->setIcon(materialIcon(kDragIndicator).icon(Theme::white(0.5)));
    handle->setIconSize(QSize(18, 18));
    handle->setToolTip(tr("Drag to reorder (Alt+Up, Alt+Down)"));
    // Leaves the handle out of the Tab order and keeps focus where it was when a drag starts.
    handle->setFocusPolicy(Qt::NoFocus);
    handle->setCursor(Qt::OpenHandCursor);
    // Needed here because the filters set in makeCardsUpTo() go on Tab controls, and the handle is
    // not one.
    handle->installEventFilter(this);
    result.handle = handle;
    title->addWidget(handle);
    // The number is written once and stays right: the card keeps its place when steps move, and
    // just the values under it change.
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
    // Only a hint for on-screen keyboards; other text can still be typed or pasted, and
    // delayFromText() deals with it.
    delay->setInputMethodHints(Qt::ImhDigitsOnly);
    // Read on every change; nothing else on screen depends on it, so no redraw.
    connect(delay, &QLineEdit::textChanged, this, [this, index](const QString &text) {
        if (m_syncing || index >= int(m_drafts.size()))
            return;
        MacroStepDraft &target = m_drafts[size_t(index)];
        // Text that does not read as a number leaves the last good value in place: deleting "50"
        // one character at a time stores 5 and then keeps 5 for the empty field.
        target.delayMs = delayFromText(text, target.delayMs);
    });
    result.delay = delay;
    column->addWidget(delay);
    return result;
}

// Makes the card if needed, along with those before it, so going to the last step of a long macro
// builds the whole list. Outside a scroll area it does nothing.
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

// With a callback the editor does not refresh itself: the host has to call sync() or rebuild(), or
// the cards go on showing the old list.
void MacroStepsEditor::changed()
{
    if (m_onChanged)
        m_onChanged();
    else
        sync();
}

void MacroStepsEditor::addStep()
{
    m_drafts.push_back(MacroStepDraft{});
    changed();
    scrollToCard(int(m_drafts.size()) - 1);
}

void MacroStepsEditor::removeStep(int index)
{
    // The last step cannot be removed, in line with the button that showCard() disables when one
    // step is left.
    if (m_drafts.size() < 2 || index < 0 || index >= int(m_drafts.size()))
        return;
    m_drafts.erase(m_drafts.begin() + index);
    changed();
}

void MacroStepsEditor::moveStep(int from, int to)
{
    const int count = stepCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Copied first, because erasing destroys the element.
    const MacroStepDraft moved = m_drafts[size_t(from)];
    m_drafts.erase(m_drafts.begin() + from);
    // `to` is the final place, counted after the removal, so it needs no correction when moving
    // down: A B C D from 0 to 2 becomes B C D and then B C A D.
    m_drafts.insert(m_drafts.begin() + to, moved);
    changed();
}

// Climbs the parents from the widget, so controls nested inside a card's own widgets are found
// too.
int MacroStepsEditor::cardIndexOf(const QObject *widget) const
{
    for (size_t i = 0; i < m_cardWidgets.size(); ++i) {
        const QWidget *frame = m_cardWidgets[i].frame;
        for (const QObject *up = widget; up; up = up->parent()) {
            if (up == frame)
                return int(i);
        }
    }
    return -1;
}

// Compares only the height on screen, so the pointer may stray sideways. The gap between two cards
// counts as the lower one, a point above the list as the first, and one below as the last card
// made so far, which need not be the last step.
int MacroStepsEditor::cardIndexAt(QPoint global) const
{
    if (m_cardWidgets.empty())
        return -1;
    const int y = mapFromGlobal(global).y();
    for (size_t i = 0; i < m_cardWidgets.size(); ++i) {
        if (y < m_cardWidgets[i].frame->geometry().bottom())
            return int(i);
    }
    return int(m_cardWidgets.size()) - 1;
}

bool MacroStepsEditor::handleCardEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool move = (key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
        const int index = move ? cardIndexOf(watched) : -1;
        if (index < 0 || !watched->isWidgetType())
            return false;
        // Accepting the override makes Qt deliver the combination as a normal key press instead of
        // giving it to a shortcut. The move happens on that press, so a step moves once and not
        // twice.
        event->accept();
        if (event->type() == QEvent::ShortcutOverride)
            return true; // the key comes as a key press to this filter
        const int to = index + (key->key() == Qt::Key_Up ? -1 : 1);
        if (to < 0 || to >= stepCount())
            return true; // at an end: nothing moves
        // Noted before the move, because the redraw that follows may change the cards. Cards are
        // built alike, so the same position in the new card is the same kind of control.
        const qsizetype control = focusables(m_cardWidgets[size_t(index)].frame).indexOf(static_cast<QWidget *>(watched));
        moveStep(index, to);
        // Focus goes with the step, to the same control of its new card.
        if (QWidget *moved = card(to)) {
            const QList<QWidget *> controls = focusables(moved);
            if (control >= 0 && control < controls.size())
                controls[control]->setFocus(Qt::OtherFocusReason);
            scrollToCard(to);
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const int index = cardIndexOf(watched);
        // Mouse events on the other controls of a card pass through untouched.
        if (index < 0 || watched != m_cardWidgets[size_t(index)].handle)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *handle = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            if (mouse->button() != Qt::LeftButton)
                return false;
            // Nothing moves during the drag; the step is remembered here and moved on release. Qt
            // keeps sending mouse events to the pressed widget, so the release reaches the handle
            // wherever the pointer is by then.
            m_dragFrom = index;
            handle->setCursor(Qt::ClosedHandCursor);
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
            // The drag is ended before the move, whose redraw may run host code. Dropping a step
            // on its own card gives equal places, which moveStep() ignores.
            const int from = std::exchange(m_dragFrom, -1);
            handle->setCursor(Qt::OpenHandCursor);
            moveStep(from, cardIndexAt(mouse->globalPosition().toPoint()));
        }
        return true;
    }
    default:
        return false;
    }
}

void MacroStepsEditor::startRecording()
{
    if (isRecording())
        return;
    // Each recording starts with an empty list, and its existence is what isRecording() reports.
    m_recording = std::make_unique<MacroRecording>();
    m_recordClock.start();
    qApp->installEventFilter(this);
    m_record->setText(tr("Stop"));
    m_record->setAccessibleName(tr("Stop recording"));
}

void MacroStepsEditor::stopRecording()
{
    if (!isRecording())
        return;
    qApp->removeEventFilter(this);
    // Taken out of the member first, so isRecording() is already false when changed() runs the
    // host's callback. A stop that arrives twice, from Esc and from the button, ends at the check
    // above.
    const std::unique_ptr<MacroRecording> recording = std::move(m_recording);
    m_record->setText(tr("Record"));
    m_record->setAccessibleName(QString());
    // Comes before the default step is dropped, so stopping without a recorded key leaves the
    // macro as it was.
    if (recording->steps().empty())
        return;
    // A macro that is still its one untouched default step takes the recording in its place.
    if (m_drafts.size() == 1 && m_drafts.front() == MacroStepDraft{})
        m_drafts.clear();
    m_drafts.insert(m_drafts.end(), recording->steps().begin(), recording->steps().end());
    changed();
    scrollToCard(stepCount() - 1);
}

void MacroStepsEditor::recordEvent(QEvent *event)
{
    // A press can arrive first as a ShortcutOverride and then as a KeyPress; counting just the
    // latter gives one step.
    if (event->type() != QEvent::KeyPress)
        return;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only plain Esc stops. Esc with a modifier, such as Shift+Esc, is recorded as a step.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // Stopped once the key press is over: the filter is on the call stack.
        QTimer::singleShot(0, this, &MacroStepsEditor::stopRecording);
        return;
    }
    // A key held down gives one step, however often it repeats.
    if (!key->isAutoRepeat())
        m_recording->keyPressed(key->key(), key->modifiers(), m_recordClock.elapsed());
}

// ---- MacroRecording ----

void MacroRecording::keyPressed(int key, Qt::KeyboardModifiers modifiers, int64_t atMs)
{
    const QString name = keyName(key, modifiers);
    // Modifier keys pressed alone end here too. The time of the last step is left alone, so a
    // skipped key does not shorten the delay being measured.
    if (name.isEmpty())
        return;
    if (!m_steps.empty()) {
        // The delay belongs to the step before, since it is known only when the next key comes;
        // the newest step keeps the default. Presses at 1000 and 1234 ms give 234, and (234 + 5) /
        // 10 * 10 = 230; a gap of 235 gives 240. A time that runs backwards counts as 0.
        const int64_t elapsed = std::max<int64_t>(0, atMs - m_lastAtMs);
        m_steps.back().delayMs = (elapsed + 5) / 10 * 10;
    }
    MacroStepDraft step;
    step.keyName = name;
    // The same bits as kModifierChips, so Ctrl+Shift gives 1 | 2 = 3 and lights those two chips.
    step.modifiers = ((modifiers & Qt::ControlModifier) ? 1 : 0) | ((modifiers & Qt::ShiftModifier) ? 2 : 0)
                     | ((modifiers & Qt::AltModifier) ? 4 : 0) | ((modifiers & Qt::MetaModifier) ? 8 : 0);
    m_steps.push_back(step);
    m_lastAtMs = atMs;
}

QString MacroRecording::keyName(int key, Qt::KeyboardModifiers modifiers)
{
    // Qt gives keypad keys the same codes as their twins on the main keyboard, and only this flag
    // tells them apart: Key_7 is "7" without it and "Num 7" with it.
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'A' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const QString digit(QChar(u'0' + (key - Qt::Key_0)));
        return keypad ? QStringLiteral("Num ") + digit : digit;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // These names ignore the keypad flag, so Home from a keypad without Num Lock is plain "Home".
    // Shift+Tab arrives as Key_Backtab and maps to "Tab", with Shift kept in the step's modifiers.
    static const QHash<int, QString> named{
        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Escape, QStringLiteral("Esc")},
        {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backtab, QStringLiteral("Tab")},
        {Qt::Key_Space, QStringLiteral("Space")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Right, QStringLiteral("\u2192 Arrow")},
        {Qt::Key_Left, QStringLiteral("\u2190 Arrow")},
        {Qt::Key_Down, QStringLiteral("\u2193 Arrow")},
        {Qt::Key_Up, QStringLiteral("\u2191 Arrow")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_PageUp, QStringLiteral("Page Up")},
        {Qt::Key_PageDown, QStringLiteral("Page Down")},
        {Qt::Key_BracketLeft, QStringLiteral("[")},
        {Qt::Key_BracketRight, QStringLiteral("]")},
        {Qt::Key_Backslash, QStringLiteral("\\")},
        {Qt::Key_Semicolon, QStringLiteral(";")},
        {Qt::Key_Apostrophe, QStringLiteral("'")},
        {Qt::Key_QuoteLeft, QStringLiteral("`")},
        {Qt::Key_Comma, QStringLiteral(",")},
        {Qt::Key_Equal, QStringLiteral("=")},
        // Shifted symbols of a US keyboard: the key they are on (Shift is held already).
        {Qt::Key_Exclam, QStringLiteral("1")},
        {Qt::Key_At, QStringLiteral("2")},
        {Qt::Key_NumberSign, QStringLiteral("3")},
        {Qt::Key_Dollar, QStringLiteral("4")},
        {Qt::Key_Percent, QStringLiteral("5")},
        {Qt::Key_AsciiCircum, QStringLiteral("6")},
        {Qt::Key_Ampersand, QStringLiteral("7")},
        {Qt::Key_ParenLeft, QStringLiteral("9")},
        {Qt::Key_ParenRight, QStringLiteral("0")},
        {Qt::Key_Underscore, QStringLiteral("-")},
        {Qt::Key_BraceLeft, QStringLiteral("[")},
        {Qt::Key_BraceRight, QStringLiteral("]")},
        {Qt::Key_Bar, QStringLiteral("\\")},
        {Qt::Key_Colon, QStringLiteral(";")},
        {Qt::Key_QuoteDbl, QStringLiteral("'")},
        {Qt::Key_AsciiTilde, QStringLiteral("`")},
        {Qt::Key_Less, QStringLiteral(",")},
        {Qt::Key_Greater, QStringLiteral(".")},
        {Qt::Key_Question, QStringLiteral("/")},
    };
    // Keys the keypad has as well.
    static const QHash<int, std::pair<QString, QString>> shared{
        {Qt::Key_Enter, {QStringLiteral("Enter"), QStringLiteral("Num Enter")}},
        {Qt::Key_Minus, {QStringLiteral("-"), QStringLiteral("Num -")}},
        {Qt::Key_Period, {QStringLiteral("."), QStringLiteral("Num .")}},
        {Qt::Key_Slash, {QStringLiteral("/"), QStringLiteral("Num /")}},
        {Qt::Key_Asterisk, {QStringLiteral("8"), QStringLiteral("Num *")}},
        {Qt::Key_Plus, {QStringLiteral("="), QStringLiteral("Num +")}},
    };
    // Off the keypad, "*" and "+" are shifted symbols, so they give the key they sit on: "*"
    // becomes "8" with Shift held, while the keypad's own becomes "Num *".
    if (const auto it = shared.constFind(key); it != shared.constEnd())
        return keypad ? it->second : it->first;
    // A key found in no table, such as F13, gives an empty name, which keyPressed() takes as a key
    // to leave out.
    return named.value(key);
}

} // namespace zentile::ui
