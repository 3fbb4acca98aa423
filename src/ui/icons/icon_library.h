#pragma once

// The built-in icon catalog (named glyphs of the "MaterialIcons" font in five
// categories), its search, and the modal picker in which the user chooses a widget's
// icon or chooses to have none.

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace zentile::ui {

struct IconCatalogEntry
{
    QString name;
    int codePoint;

    bool operator==(const IconCatalogEntry &) const = default;
};

struct IconCategory
{
    QString name;
    QList<IconCatalogEntry> entries;
};

// The categories in display order, each with its entries in order. Constant.
const QList<IconCategory> &iconCatalog();

// Entries whose lower-case name, English or translated, contains `query` (trimmed, in
// lower case), in catalog order; every entry for an empty or blank query. Category names are not searched.
QList<IconCatalogEntry> searchIconCatalog(const QString &query);

// A catalog entry's or category's name in the user's language (the English name when
// there is no translation).
QString iconDisplayName(const QString &catalogName);

// The catalog name of a code point ("Play"), or nothing for one outside the catalog.
std::optional<QString> iconCatalogName(int codePoint);

// How the picker was closed.
struct IconPick
{
    enum class Kind {
        Icon,      // a tile was chosen: `codePoint`
        NoIcon,    // "No icon (text label)"
        Dismissed, // "Cancel", Escape, or closed any other way
    };
    Kind kind = Kind::Dismissed;
    int codePoint = 0;
};

// The icon the widget is to have after the picker closed with `pick`, given the one it
// had when the picker opened.
std::optional<int> iconAfterPick(std::optional<int> current, const IconPick &pick);

// One square tile of the picker's grid: the glyph in a rounded box, outlined in the
// primary colour when it is the widget's current icon.
class IconTile : public QAbstractButton
{
    Q_OBJECT
public:
    IconTile(const IconCatalogEntry &entry, bool current, QWidget *parent = nullptr);

    const IconCatalogEntry &entry() const { return m_entry; }
    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconCatalogEntry m_entry;
    bool m_current;
    bool m_hovered = false;
};

// "Choose icon": a search field over a grid of the matching catalog entries.
class IconPickerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;
    static constexpr int kContentHeight = 420;
    static constexpr int kColumns = 6;
    static constexpr int kSpacing = 8;

    explicit IconPickerDialog(std::optional<int> current, QWidget *parent = nullptr);
    ~IconPickerDialog() override;

    // Opens a picker over `parent` and completes, once it is closed, with the icon the
    // widget is to have: the chosen code point, none for "No icon (text label)", or
    // `current` unchanged when the picker was dismissed (also when it is destroyed while
    // open because its parent went away: check your own objects after the await).
    static QCoro::Task<std::optional<int>> choose(QWidget *parent, std::optional<int> current);

    std::optional<int> current() const { return m_current; }
    const QString &query() const { return m_query; }
    const IconPick &pick() const { return m_pick; }

    // The tiles shown now, in order.
    QList<IconTile *> tiles() const { return m_tiles; }
    QLineEdit *searchField() const { return m_search; }
    // The text shown in place of the grid when nothing matches (hidden otherwise).
    QLabel *emptyLabel() const { return m_empty; }
    QAbstractButton *noIconButton() const { return m_noIcon; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    void setQuery(const QString &query);

Q_SIGNALS:
    // Emitted once, when the picker closes.
    void picked(const zentile::ui::IconPick &pick);

public Q_SLOTS:
    void reject() override;

protected:
    // Arrow keys move between tiles, Enter picks the focused one; in the search field
    // Down goes to the first tile.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuildResults();
    void _finish(const IconPick &pick);
    void focusTile(qsizetype index);
    // Moves the focus from tile `from` by the arrow `key`; false: not an arrow key.
    bool moveFocus(qsizetype from, int key);

    std::optional<int> m_current;
    QString m_query;
    IconPick m_pick;
    bool m_finished = false;
    QLineEdit *m_search;
    QStackedWidget *m_results;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QLabel *m_empty;
    QAbstractButton *m_noIcon;
    QAbstractButton *m_cancel;
    QList<IconTile *> m_tiles;
};

} // namespace zentile::ui
