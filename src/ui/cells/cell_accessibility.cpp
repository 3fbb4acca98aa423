/*
 * Presents the cells of a grid widget, which have no widgets of their own, to assistive
 * technology. setAccessibleCells() attaches a CellSource to the grid; when Qt asks for the grid's
 * interface, cellGridFactory() finds that child and answers with a CellGridAccessible, which makes
 * one CellAccessible per index on demand. Cell data is not cached: each query runs the grid's
 * function again, so names, rectangles and selection follow its current state. Attach the cells
 * before Qt first asks for the grid's interface, because Qt keeps the one it got.
 */
#include "ui/cells/cell_accessibility.h"

#include "ui/cells/widget_type_view.h"
#include "ui/theme/display_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <map>

namespace zentile::ui {

namespace {

// Holds a grid's cell function; a direct child of the grid, found by the factory.
class CellSource : public QObject
{
public:
    // Parented to the grid, which therefore owns it and deletes it.
    CellSource(QWidget *grid, AccessibleCellsFunction cells)
        : QObject(grid)
        , m_cells(std::move(cells))
    {
    }
    std::vector<AccessibleCell> cells() const { return m_cells ? m_cells() : std::vector<AccessibleCell>{}; }

private:
    AccessibleCellsFunction m_cells;
};

CellSource *sourceOf(const QWidget *grid)
{
    if (!grid)
        return nullptr;
    // Not findChild: without a meta-object of its own, CellSource would match any child.
    for (QObject *child : grid->children())
        if (auto *source = dynamic_cast<CellSource *>(child))
            return source;
    return nullptr;
}

std::optional<AccessibleCell> cellOf(const QWidget *grid, int index)
{
    const CellSource *source = sourceOf(grid);
    // A negative index must be refused before the cast below, which would turn it into a huge
    // unsigned number.
    if (!source || index < 0)
        return std::nullopt;
    std::vector<AccessibleCell> cells = source->cells();
    if (std::size_t(index) >= cells.size())
        return std::nullopt;
    return std::move(cells[std::size_t(index)]);
}

// One cell: valid while the grid lives and still has that many cells.
class CellAccessible : public QAccessibleInterface
{
public:
    CellAccessible(QWidget *grid, int index)
        : m_grid(grid)
        , m_index(index)
    {
    }

    // A cell is known by position alone: index 4 turns invalid when the grid shrinks to four
    // cells, and describes whatever cell is there once it grows again.
    bool isValid() const override { return cellOf(m_grid, m_index).has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        const QAccessibleInterface *grid = parent();
        return grid ? grid->window() : nullptr;
    }
    QAccessibleInterface *parent() const override { return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const std::optional<AccessibleCell> cell = cellOf(m_grid, m_index);
        // Only the name is answered; a description, value or other text comes back empty.
        return cell && t == QAccessible::Name ? cell->name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const std::optional<AccessibleCell> cell = cellOf(m_grid, m_index);
        if (!cell)
            return {};
        // Cell rectangles are in the grid's coordinates, while accessibility wants screen
        // coordinates; only the corner needs mapping.
        return QRect(m_grid->mapToGlobal(cell->rect.topLeft()), cell->rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::optional<AccessibleCell> cell = cellOf(m_grid, m_index);
        if (!cell) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = cell->selected;
        // Visibility is the whole grid's, not that of the single cell.
        state.invisible = !m_grid->isVisible();
        return state;
    }

private:
    // Turns null when the grid is destroyed, so an interface still held elsewhere reports itself
    // invalid instead of reaching a dead widget.
    QPointer<QWidget> m_grid;
    int m_index;
};

// The grid: its cells are its accessible children, kept as registered interfaces.
class CellGridAccessible : public QAccessibleWidget
{
public:
    explicit CellGridAccessible(QWidget *grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    {
    }
    ~CellGridAccessible() override
    {
        // Registered interfaces belong to Qt's accessibility cache, so they are deleted through
        // their ids, not directly.
        for (const auto &[index, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const CellSource *source = sourceOf(widget());
        return source ? int(source->cells().size()) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Handing out the same interface for an index keeps its identity stable for clients. If Qt
        // no longer knows the id, a new one is made and replaces the entry.
        if (const auto found = m_children.find(index); found != m_children.end())
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(found->second))
                return known;
        auto *cell = new CellAccessible(widget(), index);
        m_children[index] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Matches by pointer, so only cells that child() has already handed out are found.
        for (const auto &[index, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const CellSource *source = sourceOf(widget());
        if (!source)
            return nullptr;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<AccessibleCell> cells = source->cells();
        // The first cell containing the point wins if rectangles overlap.
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i].rect.contains(local))
                return child(int(i));
        return nullptr;
    }

private:
    // Interface ids by cell index; mutable because the const child() fills it lazily.
    mutable std::map<int, QAccessible::Id> m_children;
};

QAccessibleInterface *cellGridFactory(const QString &, QObject *object)
{
    // The widget check makes the static_cast below valid. Returning null leaves the object to Qt's
    // other factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    return sourceOf(widget) ? new CellGridAccessible(widget) : nullptr;
}

} // namespace

void setAccessibleCells(QWidget *grid, AccessibleCellsFunction cells)
{
    // The static initializer runs once per process, so the factory is installed a single time
    // however many grids register.
    static const bool installed = [] {
        QAccessible::installFactory(cellGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A grid keeps the first function it was given; a later call for it changes nothing.
    if (!sourceOf(grid))
        new CellSource(grid, std::move(cells));
}

QString cellAccessibleName(const domain::SmartKey &key,
                           const std::function<std::optional<QString>(int codePoint)> &iconName)
{
    // simplified() trims and folds white space, so a multi-line label becomes one line and a blank
    // one counts as empty.
    QString caption = displayText(key.label()).simplified();
    // The icon's name stands in only when there is no label text.
    if (caption.isEmpty() && key.icon() && iconName)
        caption = iconName(int(*key.icon())).value_or(QString());
    const QString kind = widgetTypeSpokenName(key.type());
    if (caption.isEmpty()) {
        // Without a caption the kind is the whole name and gets a capital: "slider" gives
        // "Slider", while a caption "Volume" gives "Volume, slider".
        QString name = kind;
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return name;
    }
    return QCoreApplication::translate("zentile::ui::CellVisual", "%1, %2").arg(caption, kind);
}

} // namespace zentile::ui
