#include "ui/editor/swatch_row.h"

#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zentile::ui {

SwatchRow::SwatchRow(std::vector<QRgb> colors, std::optional<int64_t> current,
                     std::function<void(std::optional<int64_t>)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_current(current)
    , m_onChoose(std::move(onChoose))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void SwatchRow::setCurrent(std::optional<int64_t> current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

QRectF SwatchRow::swatchRect(int index, int width)
{
    constexpr int slot = kDiameter + 2 * kGap;
    const int perRow = std::max(1, width / slot);
    const int column = index % perRow;
    const int row = index / perRow;
    return QRectF(column * slot + kGap, row * slot + kGap, kDiameter, kDiameter);
}

int SwatchRow::swatchAt(QPointF point) const
{
    for (int i = 0; i <= int(m_colors.size()); ++i) {
        const QRectF box = swatchRect(i, width());
        const QPointF delta = point - box.center();
        if (delta.x() * delta.x() + delta.y() * delta.y() <= (kDiameter / 2.0) * (kDiameter / 2.0))
            return i;
    }
    return -1;
}

int SwatchRow::heightForWidth(int width) const
{
    return int(swatchRect(int(m_colors.size()), width).bottom()) + kGap;
}

QSize SwatchRow::sizeHint() const
{
    constexpr int slot = kDiameter + 2 * kGap;
    const int width = slot * (int(m_colors.size()) + 1);
    return QSize(width, heightForWidth(width));
}

void SwatchRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF reset = swatchRect(0, width());
    painter.setBrush(Theme::white(0.08));
    painter.drawEllipse(reset);
    const QColor resetInk = m_current ? Theme::white(0.54) : Theme::colors().primary;
    materialIcon(icons::kFormatColorReset).paint(painter, reset, 14, resetInk);
    for (size_t i = 0; i < m_colors.size(); ++i) {
        const QRectF box = swatchRect(int(i) + 1, width());
        const QColor color = QColor::fromRgba(m_colors[i]);
        painter.setBrush(color);
        painter.setPen(QPen(Theme::white(0.15), 1));
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Qt::NoPen);
        if (m_current && *m_current == int64_t(m_colors[i])) {
            const QColor check = color.lightnessF() > 0.6 ? QColor(0xFF121218) : QColor(Qt::white);
            materialIcon(icons::kCheck).paint(painter, box, 14, check);
        }
    }
}

void SwatchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = swatchAt(event->position());
    if (index < 0)
        return;
    const std::optional<int64_t> chosen =
        index == 0 ? std::nullopt : std::optional<int64_t>(int64_t(m_colors[size_t(index - 1)]));
    setCurrent(chosen);
    if (m_onChoose)
        m_onChoose(chosen);
}

bool SwatchRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (swatchAt(help->pos()) == 0)
            QToolTip::showText(help->globalPos(), tr("Theme default"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace zentile::ui
