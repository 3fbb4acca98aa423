/*
 * Shows one optional link name as a pill: icon, colour, text, accessible wording and tooltip are
 * all derived from it. The state comes in through setLinkName, which the constructor also calls
 * once, so the unlinked look takes the same path as later changes. Painting reads the hover and
 * focus state of TappableRow, while the getters and the tooltip read what setLinkName last left
 * behind.
 */
#include "ui/shell/link_pill.h"

#include "ui/theme/elided_label.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace zentile::ui {

namespace {

// The pill is announced as a button that can be pressed.
QAccessibleInterface *pillAccessible(const QString &className, QObject *object)
{
    // The class name Qt passes in includes the namespace, so the literal must change if the class
    // is moved or renamed.
    if (className == QLatin1String("zentile::ui::LinkPill") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Button);
    // Null leaves the object to Qt's other accessibility factories.
    return nullptr;
}

} // namespace

LinkPill::LinkPill(QWidget *parent)
    : TappableRow(parent)
{
    setObjectName(QStringLiteral("_LinkPill"));
    // The static's initialiser runs once per process, when the first pill is built; later pills
    // skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pillAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_icon = new MaterialIconLabel(icons::kLinkOff, 18, Theme::colors().redAccent, this);
    m_name = new ElidedLabel(QString(), this);
    Theme::setTextStyle(m_name, TextStyle::LabelLarge);
    row->addWidget(m_icon);
    row->addWidget(m_name, 1);
    row->addWidget(new MaterialIconLabel(icons::kQrCode, 18, Theme::white(0.45), this));
    setLinkName(std::nullopt);
}

void LinkPill::setLinkName(const std::optional<QString> &linkName)
{
    // Set before the rest, because toolTipText() below reads m_linked for the accessible
    // description.
    m_linked = linkName.has_value();
    const QColor color = m_linked ? Theme::colors().greenAccent : Theme::colors().redAccent;
    m_icon->setCodePoint(m_linked ? icons::kLink : icons::kLinkOff);
    m_icon->setColor(color);
    m_name->setText(m_linked ? *linkName : tr("Not linked"));
    m_name->setColor(color);
    setAccessibleName(m_linked ? tr("Linked to %1").arg(*linkName) : tr("Not linked"));
    setAccessibleDescription(toolTipText());
}


bool LinkPill::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The phone's name in full when the pill shows it shortened; it may hold markup.
        QString tip = toolTipText().toHtmlEscaped();
        // Both parts are HTML by now: the name becomes a paragraph of its own, so the hint follows
        // on a new line.
        if (m_name->displayedText() != m_name->text())
            tip = Qt::convertFromPlainText(m_name->text(), Qt::WhiteSpaceNoWrap) + tip;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return TappableRow::event(event);
}

QString LinkPill::toolTipText() const
{
    return m_linked ? tr("Show the QR code") : tr("Link a phone");
}

QString LinkPill::text() const
{
    return m_name->text();
}

int LinkPill::iconCodePoint() const
{
    return m_icon->codePoint();
}

void LinkPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The radius is half the height, so the ends are half circles: 20 for the fixed height of 40.
    painter.setBrush(Theme::white(isHovered() ? 0.10 : 0.05));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (showsFocusRing()) {
        // The focus ring follows the pill's shape.
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A 2 pixel pen is centred on its path, so the inset of 1 keeps the whole stroke inside
        // the widget.
        painter.setPen(QPen(Theme::colors().accentCyan, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2.0, ring.height() / 2.0);
    }
}

} // namespace zentile::ui
