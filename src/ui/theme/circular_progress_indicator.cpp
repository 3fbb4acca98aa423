/*
 * Paints a three-quarter arc whose starting angle a timer moves on. The timer runs only between a
 * show and a hide event, so a hidden indicator does not wake the event loop. The angle is kept
 * meanwhile, and the arc resumes where it stopped.
 */
#include "ui/theme/circular_progress_indicator.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace zentile::ui {

CircularProgressIndicator::CircularProgressIndicator(int diameterPx, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameterPx)
    , m_color(Theme::colors().primary)
    , m_timer(new QTimer(this))
{
    setAccessibleName(tr("progress"));
    setFixedSize(diameterPx, diameterPx);
    m_timer->setInterval(30);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] {
        // Steps of 12 degrees every 30 ms make a full turn in 30 ticks, about 0.9 seconds.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

QSize CircularProgressIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void CircularProgressIndicator::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2.0, m_diameter / 9.0);
    // The pen is centred on the arc's line, so half its width is taken off each side; otherwise
    // the widget's edge would clip the stroke.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt angles are counter-clockwise in 1/16 degree; spin clockwise.
    painter.drawArc(box, (90 - m_angle) * 16, -270 * 16);
}

void CircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace zentile::ui
