/*
 * Turns mouse and key events into one tapped() signal and tracks hover and the way the focus
 * arrived, repainting when either changes. An activating key is consumed here, while the other
 * events also go on to QWidget.
 */
#include "ui/shell/tappable_row.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zentile::ui {

namespace {

// Focus set from code without a reason arrives as OtherFocusReason, so it counts as keyboard
// focus.
bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
        || reason == Qt::OtherFocusReason;
}

} // namespace

TappableRow::TappableRow(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TappableRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter on the numeric pad carries KeypadModifier, so that one is masked out; Ctrl+Enter
        // still falls through to QWidget.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            Q_EMIT tapped();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TappableRow::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    update();
    QWidget::focusInEvent(event);
}

void TappableRow::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void TappableRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TappableRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void TappableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release reaches the pressed widget even outside its bounds, so dragging off the row
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

} // namespace zentile::ui
