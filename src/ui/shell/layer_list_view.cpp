/*
 * Draws the layer tiles and reports a click or an activating key as layerActivated with the
 * layer's id. The view sits on a filter proxy over LayerListModel, so its rows and indexes are the
 * proxy's; methods that take an id go through shownIndex to get there. The delegate reads what it
 * draws from the model's roles, including the highlight, which is separate from Qt's selection and
 * current index. Painting, tooltips and row height share the same margins and font metrics and
 * have to change together.
 */
#include "ui/shell/layer_list_view.h"

#include "ui/shell/layer_list_model.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

namespace zentile::ui {

namespace {

// Part of the row's height but left unpainted, as the gap below each tile.
constexpr int kTileSpacing = 2;
constexpr int kIconSize = 20;
constexpr int kHiddenIconSize = 16;
constexpr int kMarginLeft = 14;
constexpr int kMarginRight = 10;
constexpr int kMarginVertical = 8;
constexpr int kGap = 12;

// Measurements for the layout use the bold form, so a tile's parts stay put when its highlight
// comes or goes.
QFont nameFont(bool highlighted)
{
    QFont font = Theme::font(TextStyle::BodyMedium);
    if (highlighted)
        font.setWeight(QFont::Bold);
    return font;
}

// Where the parts of one tile go inside its rectangle.
struct TileLayout
{
    QRectF icon;
    QRectF name;
    QRectF kind;
    QRectF hiddenIcon; // empty when the layer is not hidden

    // For a tile 240 wide starting at x 0, the icon spans 14 to 34 and the text starts at 46.
    // Without the eye the text ends at 230 and is 184 wide; with it the eye takes 214 to 230, and
    // the text ends at 202 and is 156 wide.
    static TileLayout compute(const QRect &tile, bool hidden)
    {
        TileLayout layout;
        const QFontMetrics nameMetrics(nameFont(true));
        const QFontMetrics kindMetrics(Theme::font(TextStyle::BodySmall));
        const QRect inner = tile.adjusted(kMarginLeft, kMarginVertical, -kMarginRight, -kMarginVertical);
        // QRect::center() names a pixel row, not the geometric middle: for rows 8 to 44 it gives
        // 26, while the middle is 26.5. The added half makes up for that.
        layout.icon = QRectF(inner.left(), inner.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
        // QRect::right() is the last pixel inside the rectangle, so the edge itself is one
        // further.
        qreal right = inner.right() + 1;
        if (hidden) {
            layout.hiddenIcon = QRectF(right - kHiddenIconSize, inner.center().y() - kHiddenIconSize / 2.0 + 0.5,
                                       kHiddenIconSize, kHiddenIconSize);
            right = layout.hiddenIcon.left() - kGap;
        }
        const qreal left = layout.icon.right() + kGap;
        const qreal textHeight = nameMetrics.height() + 1 + kindMetrics.height();
        const qreal top = inner.top() + (inner.height() - textHeight) / 2;
        // A list too narrow for the margins and icons gets a text width of 0 rather than a
        // negative one.
        layout.name = QRectF(left, top, qMax<qreal>(0, right - left), nameMetrics.height());
        layout.kind = QRectF(left, layout.name.bottom() + 1, layout.name.width(), kindMetrics.height());
        return layout;
    }
};

class LayerTileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same height for any index, which the view's uniform item sizes depend on.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), LayerListView::tileHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool highlighted = index.data(LayerListModel::HighlightedRole).toBool();
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        const auto *view = qobject_cast<const LayerListView *>(option.widget);
        // Qt's focus state alone is not enough: the view must also want the ring shown. When the
        // option's widget is not a LayerListView the cast gives null and no ring is drawn.
        const bool focused = option.state.testFlag(QStyle::State_HasFocus) && view && view->showsFocusRing();
        const bool hidden = index.data(LayerListModel::HiddenRole).toBool();
        const QRect tile = option.rect.adjusted(0, 0, 0, -kTileSpacing);
        const QRectF box = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);

        // The painter is shared with the other rows, so its pen, brush, font and render hints are
        // put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (highlighted || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::white(highlighted ? 0.08 : 0.04));
            painter->drawRoundedRect(box, Theme::kRadiusSmall, Theme::kRadiusSmall);
        }
        if (highlighted) {
            const QRectF bar(box.left() + 4, box.top() + 10, 3, box.height() - 20);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::colors().accentCyan);
            painter->drawRoundedRect(bar, 1.5, 1.5);
        }
        if (focused) {
            painter->setPen(QPen(Theme::colors().accentCyan, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), Theme::kRadiusSmall - 1, Theme::kRadiusSmall - 1);
        }

        const TileLayout layout = TileLayout::compute(tile, hidden);
        materialIcon(index.data(LayerListModel::IconRole).toInt())
            .paint(*painter, layout.icon, kIconSize, highlighted ? QColor(Qt::white) : Theme::white(0.55));
        const QFont font = nameFont(highlighted);
        painter->setFont(font);
        painter->setPen(highlighted ? QColor(Qt::white) : Theme::white(0.85));
        const QString name = index.data(Qt::DisplayRole).toString();
        // Elided with the very font it is drawn in; bold text is usually wider, so a highlighted
        // name may be cut where the plain one fits.
        painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(name, Qt::ElideRight, int(layout.name.width())));
        const QFont kindFont = Theme::font(TextStyle::BodySmall);
        painter->setFont(kindFont);
        painter->setPen(Theme::white(0.45));
        painter->drawText(layout.kind, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(kindFont).elidedText(index.data(LayerListModel::KindLabelRole).toString(),
                                                            Qt::ElideRight, int(layout.kind.width())));
        if (hidden)
            materialIcon(icons::kVisibilityOffOutlined).paint(*painter, layout.hiddenIcon, kHiddenIconSize,
                                                               Theme::white(0.4));
        painter->restore();
    }

    // The full name when the tile shows it shortened; "Hidden on phone" over the eye.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const bool hidden = index.data(LayerListModel::HiddenRole).toBool();
        // Must be the rectangle and layout that paint() uses, or the eye's tooltip area would
        // drift away from the drawn eye.
        const TileLayout layout = TileLayout::compute(option.rect.adjusted(0, 0, 0, -kTileSpacing), hidden);
        QString tip;
        if (hidden && layout.hiddenIcon.contains(event->pos())) {
            tip = LayerListView::tr("Hidden on phone");
        } else {
            const QString name = index.data(Qt::DisplayRole).toString();
            const bool highlighted = index.data(LayerListModel::HighlightedRole).toBool();
            // Measured in the font the tile currently uses, so that the tip matches what paint()
            // shortens.
            if (QFontMetrics(nameFont(highlighted)).horizontalAdvance(name) > layout.name.width())
                tip = Qt::convertFromPlainText(name, Qt::WhiteSpaceNoWrap); // the name may hold markup
        }
        // An empty tip hides one left over from another tile. The tile's rectangle passed to
        // showText makes the tip go once the pointer leaves it.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }
};

} // namespace

LayerListView::LayerListView(QWidget *parent)
    : QListView(parent)
    , m_filter(new QSortFilterProxyModel(this))
{
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Matches against the name as displayed, not against the id or the kind label.
    m_filter->setFilterRole(Qt::DisplayRole);
    setObjectName(QStringLiteral("layerList"));
    setAccessibleName(tr("Layers"));
    setItemDelegate(new LayerTileDelegate(this));
    // Qt's selection is off because the highlight comes from HighlightedRole; the current index
    // still works and marks the tile that keys act on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tracking and hover events let the delegate see the pointer over a tile without a button
    // pressed.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT layerActivated(index.data(LayerListModel::IdRole).toString());
    });
}

// Until this is called, lookups by id find nothing. Neither the proxy nor the view takes ownership
// of the model.
void LayerListView::setLayerModel(LayerListModel *model)
{
    m_model = model;
    m_filter->setSourceModel(model);
    setModel(m_filter);
}

// Gives a proxy index, fit for this view's own calls. It is invalid when no model is set, the id
// is not listed or the filter leaves it out.
QModelIndex LayerListView::shownIndex(const QString &id) const
{
    return m_model ? m_filter->mapFromSource(m_model->indexOf(id)) : QModelIndex();
}

QRect LayerListView::tileRect(const QString &id) const
{
    const QModelIndex index = shownIndex(id);
    return index.isValid() ? visualRect(index).adjusted(0, 0, 0, -kTileSpacing) : QRect();
}

void LayerListView::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    // A fixed string is matched literally anywhere in the name, so a dot or an asterisk has no
    // special meaning. With the case ignored, "me" keeps both Media and Home.
    m_filter->setFilterFixedString(text);
}

QString LayerListView::filterText() const
{
    return m_filterText;
}

int LayerListView::shownCount() const
{
    return m_filter->rowCount();
}

bool LayerListView::isShown(const QString &id) const
{
    return shownIndex(id).isValid();
}

// The row counts the tiles that pass the filter: with Media, Gaming and Home filtered by "me", row
// 1 is Home. A row out of range gives an empty string.
QString LayerListView::shownId(int row) const
{
    return m_filter->index(row, 0).data(LayerListModel::IdRole).toString();
}

// Leaves the filter alone, so a layer it hides stays hidden and the call does nothing; the filter
// has to let it through first. The tile becomes current without being activated.
void LayerListView::reveal(const QString &id)
{
    const QModelIndex index = shownIndex(id);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

// With a name line of 20 and a kind line of 16, the text takes 37, and the row is 37 + 16 + 2 = 55
// high. The icon's size matters only when the text is lower than it.
int LayerListView::tileHeight()
{
    const int text = QFontMetrics(nameFont(true)).height() + 1 + QFontMetrics(Theme::font(TextStyle::BodySmall)).height();
    return qMax(text, kIconSize) + 2 * kMarginVertical + kTileSpacing;
}

void LayerListView::focusInEvent(QFocusEvent *event)
{
    // Decided anew each time focus arrives. A click or the window becoming active counts as not
    // from the keyboard, while a plain setFocus() call carries OtherFocusReason and does count.
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QListView::focusInEvent(event);
}

void LayerListView::keyPressEvent(QKeyEvent *event)
{
    m_keyboardFocus = true; // keys used in the list: show where the focus is
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keypad's Enter carries KeypadModifier, so that one is masked out; with Ctrl, Shift
        // or Alt held the key goes to the base class. Returning here keeps QListView from handling
        // the same press a second time.
        if (currentIndex().isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Q_EMIT layerActivated(currentIndex().data(LayerListModel::IdRole).toString());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

} // namespace zentile::ui
