/*
 * Holds the built-in icon table, looks names and code points up in it, and runs the modal picker
 * that chooses from it. choose() opens the dialog and waits. Text typed in the search field goes
 * through setQuery() to _rebuildResults(), which replaces the tiles and hands them to the grid for
 * placing. A tile click, Enter, a button or closing the window ends in _finish(), which records
 * the pick and emits it once; the destructor covers a dialog destroyed while open. iconAfterPick()
 * then turns the pick into the widget's new icon.
 */
#include "ui/icons/icon_library.h"

#include "async/dialog_answer.h"
#include "ui/icons/icons_logging.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>


namespace zentile::ui {

namespace {

// Catalog names stay in English (they are the keys that are searched and tested);
// iconDisplayName() gives them in the user's language.
QString entryName(const char *englishName)
{
    // Decoded as UTF-8 because iconDisplayName() encodes the name back to UTF-8 for the
    // translation lookup, and the bytes must match the marked literal again.
    return QString::fromUtf8(englishName);
}

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and yields that same literal,
// so each name has to be written out inside the macro. The order here is the order of the tiles
// and of the search matches, and therefore decides which entry Enter takes in the search field.
// Code points are int because some, such as 0xF0589 and 0xF0710, lie above 0xFFFF and don't fit
// one 16-bit QChar.
QList<IconCategory> makeCatalog()
{
    return {
        {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Media")),
         {
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Play")), 0xE4CB},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Pause")), 0xE47C},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Stop")), 0xE606},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Previous track")), 0xE5BE},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Next track")), 0xE5BD},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Rewind")), 0xE259},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Fast forward")), 0xE258},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Record")), 0xE265},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Volume up")), 0xE6C5},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Volume down")), 0xE6C2},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Mute")), 0xE6C4},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Mic")), 0xE3E1},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Mic off")), 0xE3E5},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Camera")), 0xE6A8},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Camera off")), 0xE6A9},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Headphones")), 0xE2FF},
         }},
        {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Arrows & navigation")),
         {
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Arrow left")), 0xE092},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Arrow right")), 0xE09B},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Arrow up")), 0xE0A0},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Arrow down")), 0xE097},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Chevron left")), 0xE15E},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Chevron right")), 0xE15F},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Up")), 0xE356},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Down")), 0xE353},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Enter")), 0xE35A},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Backspace")), 0xEEB5},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Delete")), 0xE1BB},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Home")), 0xF107},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Undo")), 0xE68C},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Redo")), 0xE512},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Refresh")), 0xE514},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Fullscreen")), 0xE2CB},
         }},
        {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Editing & tools")),
         {
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Save")), 0xF334},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Search")), 0xE567},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Copy")), 0xEF7F},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Cut")), 0xE191},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Paste")), 0xE192},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Select")), 0xF206},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Razor / split")), 0xE12D},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Marker")), 0xEEE0},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Brush")), 0xEF02},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Crop")), 0xE1A3},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Zoom in")), 0xE6FD},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Zoom out")), 0xE6FE},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Magic")), 0xE0BB},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Format")), 0xE2BB},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Calculator")), 0xEF10},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Terminal")), 0xF0589},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Code")), 0xE176},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Bug / debug")), 0xEF04},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Build")), 0xEF06},
         }},
        {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Communication & presence")),
         {
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Chat")), 0xE155},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Raise hand")), 0xF250},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Share screen")), 0xF344},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Leave / logout")), 0xE3B3},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Broadcast")), 0xE576},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Game")), 0xF3CA},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Scene")), 0xF1F5},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "BRB / away")), 0xE556},
         }},
        {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Symbols & misc")),
         {
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Star")), 0xE5FD},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Favorite")), 0xE25C},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Flag")), 0xF07B},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Check")), 0xE156},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Close")), 0xE16A},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Add")), 0xE047},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Remove")), 0xE516},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Settings")), 0xF36E},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Lock")), 0xE3B1},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Lightning")), 0xE0EE},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Timer")), 0xF44A},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Camera shutter")), 0xF29B},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Screenshot")), 0xF0710},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Light / dark")), 0xEF9F},
             {entryName(QT_TRANSLATE_NOOP("zentile::ui::IconCatalog", "Dot")), 0xE163},
         }},
    };
}

// Square tiles in rows of IconPickerDialog::kColumns, as wide as the grid allows; the
// height follows from the width so that the scroll area can size it.
class TileGrid : public QWidget
{
public:
    explicit TileGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Announces that the height depends on the width, so that the scroll area asks
        // heightForWidth() when it sizes the grid.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes the tiles in display order, already created as children of this grid. updateGeometry()
    // makes the scroll area work out the height again for the new number of rows. The tiles are
    // placed here as well, since no resizeEvent() follows when the grid ends up with the size it
    // already had.
    void setTiles(const QList<IconTile *> &tiles)
    {
        m_tiles = tiles;
        updateGeometry();
        placeTiles();
    }

    // The side left for one tile after the gaps between columns are taken off. At width 440 the 5
    // gaps of 8 take 40, and 400 / 6 gives 66, with the 4 left-over pixels staying free at the
    // right edge. The lower bound of 1 keeps the side positive when the grid is narrower than its
    // gaps.
    static int tileSide(int width)
    {
        constexpr int columns = IconPickerDialog::kColumns;
        return qMax(1, (width - (columns - 1) * IconPickerDialog::kSpacing) / columns);
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        // Rounds up, so a partly filled last row counts: 15 tiles give (15 + 5) / 6 = 3 rows. At
        // width 440 that makes 3 * 66 + 2 * 8 = 214.
        const int rows = int((m_tiles.size() + IconPickerDialog::kColumns - 1) / IconPickerDialog::kColumns);
        // Without tiles the height is 0; the general formula would give minus one gap.
        return rows == 0 ? 0 : rows * tileSide(width) + (rows - 1) * IconPickerDialog::kSpacing;
    }

    QSize sizeHint() const override
    {
        // The hint assumes the full content width. Once a vertical scroll bar takes some of it,
        // resizeEvent() places the tiles again with a smaller side.
        const int width = IconPickerDialog::kContentWidth;
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeTiles(); }

private:
    // Places the tiles by index, row by row, without a layout. At width 440 the step is 66 + 8 =
    // 74, so tile 7 is in column 1 of row 1 and goes to (74, 74). Must use the same tileSide() as
    // heightForWidth(), or the last row would not end at the grid's lower edge.
    void placeTiles()
    {
        const int side = tileSide(width());
        const int step = side + IconPickerDialog::kSpacing;
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            const int column = int(i % IconPickerDialog::kColumns);
            const int row = int(i / IconPickerDialog::kColumns);
            m_tiles[i]->setGeometry(column * step, row * step, side, side);
        }
    }

    // The grid's own copy of the dialog's list. The dialog deletes the tiles, so it has to pass a
    // new list through setTiles() whenever it does.
    QList<IconTile *> m_tiles;
};

} // namespace

const QList<IconCategory> &iconCatalog()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // It contains just the English names, so a change of language doesn't make it stale.
    static const QList<IconCategory> catalog = makeCatalog();
    return catalog;
}

// Goes through the whole catalog on each call and looks the translations up afresh, so matches
// follow the current language. Among the English names, " Mic " is reduced to "mic" and finds
// "Mic" and "Mic off".
QList<IconCatalogEntry> searchIconCatalog(const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<IconCatalogEntry> result;
    for (const IconCategory &category : iconCatalog())
        for (const IconCatalogEntry &entry : category.entries)
            if (needle.isEmpty() || entry.name.toLower().contains(needle)
                || iconDisplayName(entry.name).toLower().contains(needle))
                result.append(entry);
    return result;
}

QString iconDisplayName(const QString &catalogName)
{
    // The context must be the same string as in the QT_TRANSLATE_NOOP marks of makeCatalog(),
    // otherwise no translation is found.
    return QCoreApplication::translate("zentile::ui::IconCatalog", catalogName.toUtf8().constData());
}

// A linear search that stops at the first entry with this code point. The name returned is the
// English key; pass it to iconDisplayName() for text in the user's language.
std::optional<QString> iconCatalogName(int codePoint)
{
    for (const IconCategory &category : iconCatalog())
        for (const IconCatalogEntry &entry : category.entries)
            if (entry.codePoint == codePoint)
                return entry.name;
    return std::nullopt;
}

// An empty result means "no icon", which is why a dismissal has to return `current` and not an
// empty value. With 0xE4CB before, picking 0xE47C gives 0xE47C, NoIcon gives nothing, and
// Dismissed gives 0xE4CB again.
std::optional<int> iconAfterPick(std::optional<int> current, const IconPick &pick)
{
    switch (pick.kind) {
    case IconPick::Kind::Icon:
        return pick.codePoint;
    case IconPick::Kind::NoIcon:
        return std::nullopt;
    case IconPick::Kind::Dismissed:
        break;
    }
    return current;
}

// Keeps its own copy of the entry, so the search result it was made from may go away. `current` is
// fixed for the tile's life.
IconTile::IconTile(const IconCatalogEntry &entry, bool current, QWidget *parent)
    : QAbstractButton(parent), m_entry(entry), m_current(current)
{
    setToolTip(iconDisplayName(entry.name));
    // The tile has no text, only a painted glyph, so assistive tools need the name from here.
    setAccessibleName(iconDisplayName(entry.name));
    setCursor(Qt::PointingHandCursor);
    // Focus by Tab as well as by click, which the picker's tab order through the tiles needs.
    setFocusPolicy(Qt::StrongFocus);
}

QSize IconTile::sizeHint() const
{
    // Doesn't decide the size inside the picker, where TileGrid sets each tile's geometry from its
    // own width.
    return {64, 64};
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = (m_current || hasFocus()) ? 2 : 1;
    // A pen is drawn centred on the outline, so the box is inset by half the pen width: 1 for a
    // border of 2, 0.5 for a border of 1. Without this the outer half of the line would be cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    // A pressed tile takes precedence over a hovered or focused one. In the outline below, focus
    // likewise comes before current, so the current icon shows the focus colour while it has the
    // focus.
    const QColor fill = isDown() ? Theme::white(0.10) : (m_hovered || hasFocus()) ? Theme::white(0.06) : Qt::transparent;
    // The keyboard focus shows as the same ring as the sidebar's.
    const QColor outline = hasFocus() ? Theme::colors().accentCyan
                           : m_current ? Theme::colors().primary
                                       : Theme::white(0.12);
    painter.setPen(QPen(outline, border));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, Theme::kRadiusSmall, Theme::kRadiusSmall);
    materialIcon(m_entry.codePoint).paint(painter, rect(), 22, Theme::colors().onSurface);
}

void IconTile::enterEvent(QEnterEvent *event)
{
    // paintEvent() reads this flag for the fill, so each change of it needs an update().
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Builds the search field, a stack with the grid page and the "no match" page, and the button row,
// then fills the grid for the empty query, which shows the whole catalog. The widget members have
// no initializers in the class, so all those used by _rebuildResults() must be set before it runs.
IconPickerDialog::IconPickerDialog(std::optional<int> current, QWidget *parent)
    : QDialog(parent), m_current(current)
{
    // Comes before the first materialIcon() below, and before the tiles paint their glyphs.
    ensureIconFontLoaded();
    setWindowTitle(tr("Choose icon"));
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(16);
    outer->addWidget(Theme::makeLabel(tr("Choose icon"), TextStyle::HeadlineSmall,
                                      Theme::colors().onSurface, this));

    auto *content = new QWidget(this);
    // A fixed size keeps the dialog from growing and shrinking as the search changes the number of
    // tiles.
    content->setFixedSize(kContentWidth, kContentHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_search = new QLineEdit(content);
    m_search->setPlaceholderText(tr("Search icons…"));
    m_search->addAction(materialIcon(icons::kSearch).icon(Theme::colors().onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(false);
    column->addWidget(m_search);

    m_results = new QStackedWidget(content);
    m_scroll = new QScrollArea(m_results);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area gives the grid the width of its viewport and the height that belongs to it,
    // so the tiles shrink to make room for a vertical scroll bar. At a viewport width of 426, for
    // example, the side is (426 - 40) / 6 = 64.
    m_scroll->setWidgetResizable(true);
    // The tiles are computed from the available width, so there is nothing to scroll sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent, because setWidget() below takes ownership.
    m_grid = new TileGrid;
    m_grid->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    m_results->addWidget(m_scroll);

    m_empty = new QLabel(m_results);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // The search text is shown as typed, markup included.
    m_empty->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_empty, TextStyle::BodyMedium, Theme::white(0.5));
    m_results->addWidget(m_empty);
    column->addWidget(m_results, 1);
    outer->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *noIcon = Theme::makeButton(ButtonKind::Text, tr("No icon (text label)"), 0, this);
    auto *cancel = Theme::makeButton(ButtonKind::Text, tr("Cancel"), 0, this);
    // Enter in the search field must not press either of them.
    noIcon->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(noIcon);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // _rebuildResults() links the last tile to this button in the tab order, so it must be set
    // before the call below.
    m_noIcon = noIcon;
    m_cancel = cancel;

    connect(m_search, &QLineEdit::textChanged, this, &IconPickerDialog::setQuery);
    // Enter in the search field takes the first match.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_tiles.isEmpty())
            _finish({IconPick::Kind::Icon, m_tiles.first()->entry().codePoint});
    });
    m_search->installEventFilter(this);
    // The code point is ignored for this kind; iconAfterPick() reads it for Kind::Icon only.
    connect(noIcon, &QPushButton::clicked, this, [this] { _finish({IconPick::Kind::NoIcon, 0}); });
    connect(cancel, &QPushButton::clicked, this, &IconPickerDialog::reject);

    _rebuildResults();
    // Giving the dialog the focus puts it in the search field, ready for typing.
    setFocusProxy(m_search);
    m_search->setFocus();
}

// The signal is sent from here, while the dialog is still a QObject with its connections, so the
// slot that choose() connected still runs. After a normal close m_finished is set and nothing is
// sent a second time.
IconPickerDialog::~IconPickerDialog()
{
    // Torn down while open (its parent went away): whoever waits gets "dismissed".
    if (!m_finished)
        Q_EMIT picked(IconPick{});
}

// Called both by the search field's textChanged and from outside, and keeps the field and m_query
// equal in both cases.
void IconPickerDialog::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // Stored before setText(), which emits textChanged and so calls this method again with the
    // same text. That inner call returns at the comparison above, which leaves one rebuild per
    // change.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    _rebuildResults();
}

// QDialog calls this override for Escape and when the window is closed, so those ways out also
// pass through _finish(), as the Cancel button does.
void IconPickerDialog::reject()
{
    _finish({IconPick::Kind::Dismissed, 0});
}

// Throws away all tiles and makes new ones for m_query. From the deletion until setTiles() at the
// end, the grid's own list still holds the deleted tiles, so this must not return early in
// between.
void IconPickerDialog::_rebuildResults()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    const QList<IconCatalogEntry> entries = searchIconCatalog(m_query);
    // Set even when there are matches; the label is then on the page that is not shown.
    m_empty->setText(tr("No icons match \"%1\"").arg(m_query));
    // The page first: the scroll area fits the grid to its tiles on the layout request
    // that the grid posts when its tiles change, and a hidden grid posts none. Filled
    // while hidden, the grid would keep the size it had on a page without a scroll bar.
    m_results->setCurrentWidget(entries.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll);
    for (const IconCatalogEntry &entry : entries) {
        // The comparison needs a current icon to exist: for a widget without one, no tile is
        // marked.
        auto *tile = new IconTile(entry, m_current && *m_current == entry.codePoint, m_grid);
        // Captures the code point by value, as `entries` is gone by the time of a click.
        connect(tile, &IconTile::clicked, this, [this, codePoint = entry.codePoint] {
            _finish({IconPick::Kind::Icon, codePoint});
        });
        // Lets eventFilter() see the tile's keys before the tile does.
        tile->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        tile->show();
        // Tab goes from the search field through the tiles in grid order, then to the buttons.
        QWidget::setTabOrder(m_tiles.isEmpty() ? static_cast<QWidget *>(m_search) : m_tiles.last(), tile);
        m_tiles.append(tile);
    }
    if (!m_tiles.isEmpty())
        QWidget::setTabOrder(m_tiles.last(), m_noIcon);
    // The cast holds because the constructor creates m_grid as a TileGrid; that type is local to
    // this source file, so the header declares a plain QWidget. Also called with an empty list,
    // which clears the grid.
    static_cast<TileGrid *>(m_grid)->setTiles(m_tiles);
}

// Sees the keys of the search field and the tiles before they do. Returning true consumes the key;
// the rest goes on to the widget as usual, so typing and Tab keep working.
bool IconPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Combinations with Shift, Ctrl or Alt are left alone. The keypad flag is masked out, so that
    // Enter and the arrows on the keypad count as plain keys.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    if (watched == m_search) {
        if (key->key() == Qt::Key_Down && !m_tiles.isEmpty()) {
            focusTile(0);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // For an object that is not a tile the cast gives null, which is not in the list, so the index
    // is -1.
    const qsizetype index = m_tiles.indexOf(qobject_cast<IconTile *>(watched));
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() emits clicked, and the connection made in _rebuildResults() finishes the picker
        // with this tile's code point.
        m_tiles[index]->click();
        return true;
    default:
        return moveFocus(index, key->key()) || QDialog::eventFilter(watched, event);
    }
}

// `from` must be a valid index, so there is at least one tile. Left and Right run on across row
// ends, from tile 6 to tile 5 for example, and stop at the first and last tile.
bool IconPickerDialog::moveFocus(qsizetype from, int key)
{
    const qsizetype count = m_tiles.size();
    // Index of the last row: 14 / 6 = 2 for 15 tiles. There, Down from tile 10 (row 1) aims at 16
    // and is held to 14, the last tile.
    const qsizetype lastRow = (count - 1) / kColumns;
    switch (key) {
    case Qt::Key_Left:
        focusTile(qMax<qsizetype>(0, from - 1));
        return true;
    case Qt::Key_Right:
        focusTile(qMin(count - 1, from + 1));
        return true;
    case Qt::Key_Up:
        // From the first row Up returns to the search field, the reverse of Down in eventFilter().
        if (from < kColumns)
            m_search->setFocus(Qt::BacktabFocusReason);
        else
            focusTile(from - kColumns);
        return true;
    case Qt::Key_Down:
        // Into the last, shorter row from any column above it.
        if (from / kColumns < lastRow)
            focusTile(qMin(count - 1, from + kColumns));
        // Consumed in the last row too, so that the key doesn't reach QAbstractButton, which has
        // its own focus handling for arrows.
        return true;
    default:
        return false;
    }
}

// `index` must be in range: eventFilter() checks that there are tiles, and moveFocus() limits its
// targets.
void IconPickerDialog::focusTile(qsizetype index)
{
    IconTile *tile = m_tiles[index];
    tile->setFocus(Qt::TabFocusReason);
    // setFocus() alone doesn't scroll, so without this the focus could move to a tile outside the
    // visible part.
    m_scroll->ensureWidgetVisible(tile, 0, 0);
}

// Every way of closing the dialog comes here, and the first pick wins: later calls return at the
// flag.
void IconPickerDialog::_finish(const IconPick &pick)
{
    if (m_finished)
        return;
    // Set before closing, so that a nested call or the destructor doesn't report a second pick.
    m_finished = true;
    m_pick = pick;
    // The base class versions are named explicitly. A plain reject() would call the override, come
    // back here, return at the flag and leave the dialog open.
    if (pick.kind == IconPick::Kind::Dismissed)
        QDialog::reject();
    else
        QDialog::accept();
    Q_EMIT picked(pick);
}

// `current` is taken by value and so stays available in the coroutine across the wait.
QCoro::Task<std::optional<int>> IconPickerDialog::choose(QWidget *parent, std::optional<int> current)
{
    // A QPointer, because it becomes null if the parent destroys the dialog during the wait.
    QPointer<IconPickerDialog> dialog = new IconPickerDialog(current, parent);
    // The pick is kept here: the answer arrives once the dialog has finished, and it may be
    // gone by then (its parent went away), which counts as dismissed.
    auto pick = std::make_shared<IconPick>();
    // The lambda shares ownership of the pick, so its target stays valid however long the dialog
    // lives. With no signal received, the default-constructed pick means "dismissed".
    connect(dialog, &IconPickerDialog::picked, dialog, [pick](const IconPick &chosen) { *pick = chosen; });
    // open() returns at once, unlike exec(), so no nested event loop runs while the coroutine
    // waits.
    dialog->open();
    co_await async::dialogAnswer(dialog.get());
    // Deleted later from the event loop, so that dialog code still on the call stack can return
    // first.
    if (dialog)
        dialog->deleteLater();
    else
        qCDebug(lcIcons) << "icon picker destroyed while open";
    co_return iconAfterPick(current, *pick);
}

} // namespace zentile::ui
