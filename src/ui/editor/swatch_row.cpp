/*
 * Draws a wrapping row of round colour swatches, with swatch 0 standing for no colour of its own,
 * and lets the mouse or the keyboard pick one. swatchRect is the single source of geometry:
 * painting, hit-testing, the height and the placing of the buttons all use it. A mouse release and
 * a button's click both end in choose, which updates the current colour and then runs the
 * callback. Swatch i shows m_colors[i - 1], so indices shift by one between the two.
 */
#include "ui/editor/swatch_row.h"

#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace zentile::ui {

namespace {

struct NamedColor
{
    QRgb color;
    // Source text that is only marked for translation here; colorName translates it at the time of
    // the call.
    const char *name;
};

// The swatches' colours as a screen reader names them.
constexpr std::array<NamedColor, kBackgroundSwatches.size() + kContentSwatches.size()> kColorNames{{
    {kBackgroundSwatches[0], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "graphite")},
    {kBackgroundSwatches[1], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "plum")},
    {kBackgroundSwatches[2], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "forest green")},
    {kBackgroundSwatches[3], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "maroon")},
    {kBackgroundSwatches[4], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "navy")},
    {kBackgroundSwatches[5], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "olive")},
    {kBackgroundSwatches[6], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "teal")},
    {kBackgroundSwatches[7], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "aubergine")},
    {kContentSwatches[0], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "white")},
    {kContentSwatches[1], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "cyan")},
    {kContentSwatches[2], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "violet")},
    {kContentSwatches[3], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "green")},
    {kContentSwatches[4], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "amber")},
    {kContentSwatches[5], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "red")},
    {kContentSwatches[6], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "pink")},
    {kContentSwatches[7], QT_TRANSLATE_NOOP("zentile::ui::SwatchRow", "grey")},
}};

// A swatch's keyboard and screen reader stand-in: the row draws the swatch and takes the
// pointer; this button draws only its focus ring.
class SwatchButton : public QAbstractButton
{
public:
    explicit SwatchButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        // Mouse events fall through to the row, which hit-tests the circles itself; focus and key
        // events still reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::colors().primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so an inset of 1 keeps it inside the
        // widget. On a 26 unit button the ring covers radii 11 to 13, just outside the swatch of
        // radius 11.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The arrow keys move between the row's swatches and stop at its ends; Space chooses.
        const auto &siblings = parentWidget()->children();
        // children() gives the buttons in the order the constructor made them, which is swatch
        // order. Raising or lowering a button would change that order and with it the arrow keys'
        // path.
        QList<QWidget *> swatches;
        for (QObject *child : siblings) {
            if (auto *button = dynamic_cast<SwatchButton *>(child))
                swatches.append(button);
        }
        const qsizetype at = swatches.indexOf(this);
        qsizetype to = at;
        // Up and Down also move by one swatch, not by one visual row, so the path is the same
        // however the row wraps.
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            to = std::max<qsizetype>(0, at - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            to = std::min<qsizetype>(swatches.size() - 1, at + 1);
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = swatches.size() - 1;
            break;
        default:
            // Space goes to the base class, which turns it into a click and so into choose.
            QAbstractButton::keyPressEvent(event);
            return;
        }
        if (to != at)
            swatches[to]->setFocus(Qt::OtherFocusReason);
        // The key counts as used even at an end, where focus stays put, so it does not travel on
        // to the parent widget.
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusOutEvent(event);
        update();
    }
};

} // namespace

SwatchRow::SwatchRow(const QString &title, std::vector<QRgb> colors, std::optional<int64_t> current,
                     std::function<void(std::optional<int64_t>)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_current(current)
    , m_onChoose(std::move(onChoose))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask heightForWidth, so that wrapped rows get the room they need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAccessibleName(title);
    // Runs one past the number of colours because index 0 is the theme default: 8 colours make 9
    // buttons.
    for (int i = 0; i <= int(m_colors.size()); ++i) {
        auto *button = new SwatchButton(this);
        const QString color = i == 0 ? tr("theme default") : colorName(m_colors[size_t(i - 1)]);
        button->setAccessibleName(tr("%1: %2").arg(title, color));
        button->setFixedSize(kDiameter + 2 * kGap, kDiameter + 2 * kGap);
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_buttons.push_back(button);
    }
    setCurrent(current); // checks the current swatch's button
}

// Needs an exact match, alpha included. The hex form drops the alpha, so 0xFF123456 without a name
// reads as #123456.
QString SwatchRow::colorName(QRgb color)
{
    for (const NamedColor &named : kColorNames) {
        if (named.color == color)
            return QCoreApplication::translate("zentile::ui::SwatchRow", named.name);
    }
    return QColor::fromRgba(color).name(QColor::HexRgb);
}

void SwatchRow::setCurrent(std::optional<int64_t> current)
{
    // Runs before the early return on purpose: a click flips a checkable button even when its
    // swatch is already current, and this loop checks it again. A colour that is not in the row
    // leaves all buttons unchecked. Colours are compared as unsigned values widened to 64 bits, so
    // 0xFF242830 matches 4280559664 and not its negative 32-bit form.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == 0 ? !current : current && *current == int64_t(m_colors[i - 1]));
    if (current == m_current)
        return;
    m_current = current;
    update();
}

void SwatchRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change how many swatches fit side by side, so the buttons must follow the
    // drawn circles.
    placeButtons();
}

void SwatchRow::placeButtons()
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const QRectF box = swatchRect(int(i), width());
        // The box starts kGap inside its slot and the button fills the whole slot, so the gap is
        // taken off again.
        m_buttons[i]->move(int(box.left()) - kGap, int(box.top()) - kGap);
    }
}

QRectF SwatchRow::swatchRect(int index, int width)
{
    constexpr int slot = kDiameter + 2 * kGap;
    // At least one swatch per row, which also avoids a division by zero below when the width is
    // under one slot. With width 100 and slot 26 there are 3 per row, so index 4 lands in column
    // 1, row 1, at (28, 28).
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
        // Compares squared distances against the radius of 11, so the gaps and the corners around
        // a circle give -1.
        if (delta.x() * delta.x() + delta.y() * delta.y() <= (kDiameter / 2.0) * (kDiameter / 2.0))
            return i;
    }
    return -1;
}

int SwatchRow::heightForWidth(int width) const
{
    // The last swatch decides the height. With 8 colours at width 100, index 8 is in row 2 and its
    // bottom is 76, which with the gap gives 78, or three slots.
    return int(swatchRect(int(m_colors.size()), width).bottom()) + kGap;
}

QSize SwatchRow::sizeHint() const
{
    // Prefers all swatches in a single row: 8 colours give 9 slots, 234 by 26.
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
    // The reset icon takes the primary colour while no colour is set, which marks swatch 0 as the
    // current one.
    const QColor resetInk = m_current ? Theme::white(0.54) : Theme::colors().primary;
    materialIcon(icons::kFormatColorReset).paint(painter, reset, 14, resetInk);
    for (size_t i = 0; i < m_colors.size(); ++i) {
        const QRectF box = swatchRect(int(i) + 1, width());
        const QColor color = QColor::fromRgba(m_colors[i]);
        painter.setBrush(color);
        painter.setPen(QPen(Theme::white(0.15), 1));
        // Half a unit of inset keeps the 1 wide outline within the box.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Qt::NoPen);
        if (m_current && *m_current == int64_t(m_colors[i])) {
            // Picks a check mark that contrasts with the swatch: 0xFFE8EAF0 has a lightness of
            // about 0.93 and gets the dark one, 0xFF242830 about 0.16 and gets white.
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
    if (index >= 0)
        choose(index);
}

void SwatchRow::choose(int index)
{
    const std::optional<int64_t> chosen =
        index == 0 ? std::nullopt : std::optional<int64_t>(int64_t(m_colors[size_t(index - 1)]));
    // Comes before the callback, so that code called from there already reads the new value from
    // current(). The callback also runs when the chosen swatch was the current one.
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
        // Handled here for each position, so the base class does not show a tool tip of its own.
        return true;
    }
    return QWidget::event(event);
}

} // namespace zentile::ui
