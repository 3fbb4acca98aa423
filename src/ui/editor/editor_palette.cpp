/*
 * Builds the two parts of the side panel that change the layer without a selected widget: the grid
 * sliders and the list of widget types. A slider move goes through its callback to
 * EditorDocument::resize(), and the document's changed() signal comes back through
 * LayerHeader::refresh(), which sets the sliders with their signals blocked so that the round trip
 * ends there. A palette entry adds its type on a click; once the pointer has moved far enough from
 * the press it starts a drag instead, which carries the type and the grab point as mime data.
 */
#include "ui/editor/editor_palette.h"

#include "ui/cells/widget_type_view.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_state.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zentile::ui {

using domain::LayerWidgetType;

QLabel *_sectionHeader(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    // QLabel draws its text in the WindowText role, so dimming that role in the label's own
    // palette leaves other widgets as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::white(0.45));
    label->setPalette(palette);
    label->setContentsMargins(0, 0, 0, 12);
    return label;
}

// ---- GridSizeSlider ----

namespace {

// Without keyboard focus the wheel passes over the slider to the panel, as over a drop-down:
// scrolling the side panel must not resize the grid.
class FocusWheelSlider : public QSlider
{
public:
    explicit FocusWheelSlider(QWidget *parent)
        : QSlider(Qt::Horizontal, parent)
    {
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // An ignored wheel event travels on to the parent widgets, which is how it reaches
        // LayerHeader::wheelEvent(). With focus the slider takes it as usual.
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
};

} // namespace

GridSizeSlider::GridSizeSlider(const QString &title, int count, std::function<void(int)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_slider(new FocusWheelSlider(this))
    , m_value(new QLabel(this))
    , m_onChange(std::move(onChange))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *caption = Theme::makeLabel(title, TextStyle::BodySmall, Theme::white(0.6), this);
    caption->setFixedWidth(40);
    row->addWidget(caption);
    // The range has to be in place before setCount() below: a QSlider starts with 0 to 99 and
    // clamps a value to the range it has at that moment.
    m_slider->setRange(EditorDocument::kMinGrid, EditorDocument::kMaxGrid);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickInterval(1);
    m_slider->setTracking(true);
    m_slider->setAccessibleName(title);
    row->addWidget(m_slider, 1);
    Theme::setTextStyle(m_value, TextStyle::LabelMedium, Theme::white(0.7));
    m_value->setFixedWidth(14);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value);
    // Called before valueChanged is connected, so building the slider does not report a change to
    // the owner.
    setCount(count);
    // QSlider only stops on whole numbers; every step, dragged or released, is reported.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_value->setText(QString::number(value));
        // The tooltip follows the pointer only while the handle is held; a change by key or wheel
        // updates just the label. sliderReleased takes the tooltip away again.
        if (m_slider->isSliderDown())
            QToolTip::showText(QCursor::pos(), QString::number(value), m_slider);
        if (m_onChange)
            m_onChange(value);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
}

void GridSizeSlider::setCount(int count)
{
    // The count comes from the document here, so it must not go back to it through m_onChange.
    // Blocking also silences the slot that writes the label, which is why the label is set by
    // hand, from the slider's clamped value: with a maximum of 8, setCount(12) shows 8. The handle
    // still moves, as QSlider repaints without its signals.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(count);
    m_value->setText(QString::number(m_slider->value()));
}

// ---- LayerHeader ----

LayerHeader::LayerHeader(EditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(4);
    column->addWidget(_sectionHeader(tr("Grid"), this));
    EditorDocument &document = state.document();
    // Each callback reads the other dimension when the slider moves, not when the header is built.
    // With 4 rows and 5 columns, moving "Rows" to 6 calls resize(6, 5), and moving "Cols" to 3
    // afterwards calls resize(6, 3).
    m_rows = new GridSizeSlider(tr("Rows"), document.rows(),
                                [&document](int rows) { document.resize(rows, document.cols()); }, this);
    m_cols = new GridSizeSlider(tr("Cols"), document.cols(),
                                [&document](int cols) { document.resize(document.rows(), cols); }, this);
    column->addWidget(m_rows);
    column->addWidget(m_cols);
    // Grid changes that do not start at the sliders, such as an undo, reach them by this signal.
    connect(&document, &EditorDocument::changed, this, &LayerHeader::refresh);
}

void LayerHeader::wheelEvent(QWheelEvent *event)
{
    // A wheel the sliders passed on scrolls the part of the side panel below the header.
    if (QWidget *side = parentWidget()) {
        for (QScrollArea *area : side->findChildren<QScrollArea *>()) {
            // An area on a hidden page of the side panel is passed over, so the wheel moves the
            // page the user sees.
            if (!area->isVisible() || isAncestorOf(area))
                continue;
            // The event is sent to the scroll bar itself, with the position mapped into its
            // coordinates and the deltas and phase kept. It counts as used if the bar moved or
            // accepted it; otherwise the next area is tried, and after the last one the base class
            // decides.
            QScrollBar *bar = area->verticalScrollBar();
            const int before = bar->value();
            QWheelEvent forwarded(bar->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                                  event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                                  event->phase(), event->inverted(), event->source());
            QCoreApplication::sendEvent(bar, &forwarded);
            if (bar->value() != before || forwarded.isAccepted()) {
                event->accept();
                return;
            }
        }
    }
    QWidget::wheelEvent(event);
}

void LayerHeader::refresh()
{
    m_rows->setCount(m_state.document().rows());
    m_cols->setCount(m_state.document().cols());
}

// ---- Palette ----

namespace {

constexpr int kEntryHeight = 36;
constexpr int kEntryPadding = 12;
constexpr int kEntryIcon = 16;

} // namespace

PaletteEntry::PaletteEntry(LayerWidgetType type, EditorState &state, QWidget *parent)
    : QPushButton(widgetTypeText(type), parent)
    , m_type(type)
    , m_text(widgetTypeText(type))
    , m_icon(widgetTypeView(type).icon)
    , m_state(state)
{
    setFixedHeight(kEntryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_Hover);
    // A press that became a drag does not end in a click as well, because startDrag() releases the
    // button state first.
    connect(this, &QPushButton::clicked, this, [this] { m_state.interaction().addWidget(m_type); });
}

QPixmap PaletteEntry::chipImage() const
{
    const QFont font = Theme::font(TextStyle::LabelLarge);
    const QFontMetrics metrics(font);
    // The width is padding, icon, an 8 unit gap, the text and padding again: a text 60 wide gives
    // 12 + 16 + 8 + 60 + 12 = 108. The pixmap is made larger by the screen's pixel ratio, so at
    // ratio 2 this chip has 216 by 64 pixels but is still painted in units of 108 by 32.
    const QSize size(kEntryPadding + kEntryIcon + 8 + metrics.horizontalAdvance(m_text) + kEntryPadding, 32);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    painter.setBrush(Theme::colors().surfaceContainerHigh);
    painter.setPen(QPen(Theme::colors().accentCyan, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QRectF icon(kEntryPadding, (size.height() - kEntryIcon) / 2.0, kEntryIcon, kEntryIcon);
    materialIcon(m_icon).paint(painter, icon, kEntryIcon, Theme::colors().onSurface);
    painter.setFont(font);
    painter.setPen(Theme::colors().onSurface);
    painter.drawText(box.adjusted(kEntryPadding + kEntryIcon + 8, 0, -kEntryPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
    return pixmap;
}

QPointF PaletteEntry::chipHotSpot(QPointF grabOffset) const
{
    const QSizeF chip = chipImage().deviceIndependentSize();
    // The last point inside the chip is one less than its size. On a chip of 108 by 32, a grab at
    // (200, 34) in the wider and taller entry becomes (107, 31), while (20, 10) stays as it is.
    return QPointF(std::clamp(grabOffset.x(), 0.0, chip.width() - 1), std::clamp(grabOffset.y(), 0.0, chip.height() - 1));
}

void PaletteEntry::startDrag(QPointF grabOffset)
{
    // exec() below runs an event loop of its own until the drop, and the entry may be deleted in
    // that time. The members are touched afterwards only if this pointer is still set.
    const QPointer<PaletteEntry> self(this);
    m_dragging = true;
    setDown(false);
    update();
    auto *drag = new QDrag(this);
    const QPixmap chip = chipImage();
    // The chip is smaller than the entry: the grab offset is kept inside it, so the chip
    // stays under the pointer and its top-left corner (which the canvas maps to a cell)
    // stays near it.
    const QPointF hotSpot = chipHotSpot(grabOffset);
    // release() hands the mime data over to the drag, which owns it from then on. The exact hot
    // spot travels in the data, while the drag image gets it rounded to whole units.
    drag->setMimeData(dragmime::forType(m_type, hotSpot).release());
    drag->setPixmap(chip);
    drag->setHotSpot(hotSpot.toPoint());
    drag->exec(Qt::CopyAction);
    if (!self)
        return;
    m_dragging = false;
    setDown(false);
    update();
}

void PaletteEntry::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position();
    QPushButton::mousePressEvent(event);
}

void PaletteEntry::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 5 down makes 11 and starts the drag. The offset handed on is that of the press, not of
    // the current position, so the chip is held where the user took it. It is cleared first, so
    // one press starts one drag at most.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const QPointF grab = *std::exchange(m_pressAt, std::nullopt);
        startDrag(grab);
        return;
    }
    QPushButton::mouseMoveEvent(event);
}

void PaletteEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dragging)
        painter.setOpacity(kDraggedOpacity);
    const auto &colors = Theme::colors();
    // The half unit inset puts the one unit wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    // Pressed is tested before hovered, since a pressed entry is normally under the pointer too.
    if (isDown())
        fill = Theme::white(0.10);
    else if (underMouse())
        fill = Theme::white(0.05);
    painter.setBrush(fill);
    painter.setPen(QPen(hasFocus() ? colors.primary : colors.outline, 1));
    painter.drawRoundedRect(box, 8, 8);
    const QRectF icon(kEntryPadding, (height() - kEntryIcon) / 2.0, kEntryIcon, kEntryIcon);
    materialIcon(m_icon).paint(painter, icon, kEntryIcon, colors.primary);
    painter.setFont(Theme::font(TextStyle::LabelLarge));
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(rect()).adjusted(kEntryPadding + kEntryIcon + 8, 0, -kEntryPadding, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

PalettePane::PalettePane(EditorState &state, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(_sectionHeader(tr("Add widget"), content));
    for (LayerWidgetType type : domain::allWidgetTypes()) {
        auto *entry = new PaletteEntry(type, state, content);
        // These pointers are for entry() only; the content widget is the parent and owns the
        // entries.
        m_entries.push_back(entry);
        column->addWidget(entry);
    }
    column->addSpacing(16);
    auto *tip = Theme::makeLabel(tr(kTip), TextStyle::BodySmall, Theme::white(0.45), content);
    tip->setWordWrap(true);
    column->addWidget(tip);
    column->addStretch();
    scroll->setWidget(content);
    // setWidget() turns the content's own fill on: the side panel's colour shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

PaletteEntry *PalettePane::entry(LayerWidgetType type) const
{
    // Gives null for a type that has no entry.
    for (PaletteEntry *candidate : m_entries) {
        if (candidate->type() == type)
            return candidate;
    }
    return nullptr;
}

} // namespace zentile::ui
