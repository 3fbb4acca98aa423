/*
 * Builds the drop-downs, icons and labels of the key editor panel and repairs the panel's Tab
 * order. The drop-down lets its base class paint first and then draws its own chevron on top. The
 * free functions keep no state: the labels and icons take their look from Theme, while the Tab
 * order helper rewires controls that already exist.
 */
#include "ui/editor/editor_controls.h"

#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QLabel>
#include <QPainter>
#include <QWheelEvent>

namespace zentile::ui {

Dropdown::Dropdown(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("dropdown"));
    // StrongFocus takes focus by Tab or click but not by wheel, so scrolling past never makes the
    // check in wheelEvent() pass.
    setFocusPolicy(Qt::StrongFocus);
}

void Dropdown::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent widget.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void Dropdown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a box of 28 and an arrow of 18, 10 pixels stay free at the right edge.
    const QRectF arrow(width() - kArrowBox, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
    materialIcon(icons::kKeyboardArrowDown)
        .paint(painter, arrow, kArrowSize, isEnabled() ? Theme::white(0.7) : Theme::white(0.3));
}

QIcon iconDimmedWhenDisabled(int codePoint)
{
    QIcon icon;
    for (const auto &[mode, color] : {std::pair{QIcon::Normal, Theme::white(0.7)}, std::pair{QIcon::Active, Theme::white(0.7)},
                                      std::pair{QIcon::Disabled, Theme::white(0.22)}}) {
        const QIcon source = materialIcon(codePoint).icon(color);
        for (int size : {20, 40})
            icon.addPixmap(source.pixmap(size, size), mode);
    }
    return icon;
}

void placeInTabOrder(QWidget *container, QWidget *anchor)
{
    const auto reachedByTab = [](const QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    };
    // The focus chain runs through every widget of the window, in the order they were made.
    QWidget *after = anchor->previousInFocusChain();
    // Coming back round to the anchor ends the walk.
    while (after != anchor && !reachedByTab(after))
        after = after->previousInFocusChain();
    if (after == anchor || container->isAncestorOf(after))
        return; // nothing before the anchor to follow
    for (QWidget *control : container->findChildren<QWidget *>()) {
        // A drop-down's list is a window of its own.
        if (!reachedByTab(control) || control->window() != container->window())
            continue;
        // Each control becomes the next one's predecessor, which keeps their order.
        QWidget::setTabOrder(after, control);
        after = control;
    }
}

QLabel *fieldCaption(const QString &text, QWidget *parent)
{
    return Theme::makeLabel(text, TextStyle::BodySmall, Theme::white(0.6), parent);
}

QLabel *_subHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::white(0.45));
    label->setPalette(palette);
    label->setContentsMargins(0, 4, 0, 2);
    return label;
}

} // namespace zentile::ui
