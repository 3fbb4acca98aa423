/*
 * Provides a key field and its search popup. KeyDropdown holds a combo box whose own list is
 * replaced: opening it or typing on it brings up a KeyPicker, with the typed character already in
 * the search field. The picker fills its list from searchKeys(), closes on a choice and reports
 * the name through a callback. The field does not take over a name picked there by itself; whoever
 * handles the callback has to call setCurrentName().
 */
#include "ui/editor/key_dropdown.h"

#include "domain/layers/key_catalog.h"
#include "ui/editor/dropdown_accessible.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_names.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zentile::ui {

namespace {

// A drop-down as wide as `kMinimumNameLength` characters and an icon, whatever it lists:
// the size QComboBox gives under AdjustToMinimumContentsLengthWithIcon. Setting that policy
// would make the drop-down's list window at once; this one is made when the list first opens.
class KeyNameBox : public Dropdown
{
public:
    KeyNameBox(QWidget *parent, std::function<void(const QString &)> openPicker)
        : Dropdown(parent)
        , m_openPicker(std::move(openPicker))
    {
    }

    QSize sizeHint() const override { return fieldSize(); }
    QSize minimumSizeHint() const override { return fieldSize(); }

    // The list opens as the key picker.
    void showPopup() override { m_openPicker(QString()); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Typing on the field starts a search.
        const QString text = event->text();
        // Ctrl, Alt and Meta combinations are left to the combo box, as is the space bar. Pressing
        // "a" opens the picker with "a" as its search text, so the first character is not lost.
        const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
        if (plain && !text.isEmpty() && text.front().isPrint() && !text.front().isSpace()) {
            m_openPicker(text);
            return;
        }
        Dropdown::keyPressEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        // The cached size depends on style and font; a default QSize is invalid, so fieldSize()
        // measures again.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_size = QSize();
        Dropdown::changeEvent(event);
    }

private:
    // Both size hints come from here, so the result is cached. The height is the larger of text
    // and icon: a font 16.2 high gives 17 + 2 = 19, which beats an icon of 16 + 2 = 18. A long
    // placeholder can widen the field.
    QSize fieldSize() const
    {
        if (m_size.isValid())
            return m_size;
        const QFontMetrics &metrics = fontMetrics();
        const QSize icon = iconSize();
        QSize size(KeyDropdown::kMinimumNameLength * metrics.horizontalAdvance(u'X') + icon.width() + 4,
                   std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
        size.setWidth(std::max(size.width(), metrics.boundingRect(placeholderText()).width()));
        size.setHeight(std::max(size.height(), icon.height() + 2));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        m_size = style()->sizeFromContents(QStyle::CT_ComboBox, &option, size, this);
        return m_size;
    }

    mutable QSize m_size;
    std::function<void(const QString &)> m_openPicker;
};

QString groupTitle(KeyGroup group)
{
    switch (group) {
    case KeyGroup::navigation:
        return KeyPicker::tr("Navigation & editing");
    case KeyGroup::function:
        return KeyPicker::tr("Function keys");
    case KeyGroup::letters:
        return KeyPicker::tr("Letters");
    case KeyGroup::digits:
        return KeyPicker::tr("Digits");
    case KeyGroup::symbols:
        return KeyPicker::tr("Symbols");
    case KeyGroup::keypad:
        return KeyPicker::tr("Keypad");
    }
    return QString();
}

// Holds the bare key name, as the item's text has four spaces in front.
constexpr int kNameRole = Qt::UserRole;

} // namespace

// ---- KeyPicker ----

KeyPicker::KeyPicker(QWidget *anchor, const QString &current, const QString &typed,
                     std::function<void(const QString &)> onChoose)
    : QWidget(anchor, Qt::Popup)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_current(current)
    , m_onChoose(std::move(onChoose))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("keyPicker"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = Theme::colors();
    setStyleSheet(QStringLiteral("QWidget#keyPicker { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "QListWidget { background: transparent; border: none; }")
                      .arg(c.surfaceContainerHigh.name(), c.outline.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    m_search->setPlaceholderText(tr("Type to search keys"));
    m_search->setAccessibleName(tr("Search keys"));
    m_search->setClearButtonEnabled(true);
    // Set before textChanged is connected, or the handler would clear m_current and the list would
    // be filled twice.
    m_search->setText(typed);
    m_search->installEventFilter(this);
    column->addWidget(m_search);
    m_list->setAccessibleName(tr("Keys"));
    m_list->setFocusPolicy(Qt::NoFocus); // the arrows in the search field move in the list
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list, 1);
    // After the first change the starting key no longer counts: emptying the search field again
    // selects the best match, not m_current.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_current.clear();
        refill();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->flags() & Qt::ItemIsSelectable)
            choose(item->data(kNameRole).toString());
    });
    refill();

    const int width = std::max(anchor->width(), 240);
    const int height = 340;
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // The popup goes above the field when it would pass the lower edge. For a field from y 870 to
    // 900 on a screen ending at 1079, 900 + 340 is too far down, so the top becomes 870 - 340 =
    // 530. The inner max() keeps the bounds in the order std::clamp needs on a screen narrower
    // than the popup.
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        if (at.y() + height > available.bottom())
            at.setY(std::max(available.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height));
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width)));
    }
    setGeometry(QRect(at, QSize(width, height)));
    show();
    m_search->setFocus(Qt::PopupFocusReason);
    m_search->end(false);
    // Once the list is laid out, the current key in its middle.
    QTimer::singleShot(0, m_list, [list = m_list] {
        if (QListWidgetItem *item = list->currentItem())
            list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    });
}

QString KeyPicker::currentName() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(kNameRole).toString() : QString();
}

void KeyPicker::refill()
{
    // Titles are put in where the group changes from one name to the next, so this relies on
    // searchKeys() keeping the names of a group together. Letters A, B followed by the digit 1
    // give the rows title, A, B, title, 1.
    const KeySearch found = searchKeys(m_search->text());
    // With nothing typed the key shown is where the list opens; else the best match.
    const QString target = m_search->text().trimmed().isEmpty() && found.names.contains(m_current) ? m_current : found.best;
    m_list->clear();
    QListWidgetItem *targetItem = nullptr;
    std::optional<KeyGroup> group;
    QFont headerFont = m_list->font();
    headerFont.setBold(true);
    for (const QString &name : found.names) {
        const KeyGroup nameGroup = keyGroup(name);
        if (nameGroup != group) {
            group = nameGroup;
            auto *header = new QListWidgetItem(groupTitle(nameGroup), m_list);
            header->setFlags(Qt::NoItemFlags);
            header->setFont(headerFont);
        }
        auto *item = new QListWidgetItem(QStringLiteral("    ") + name, m_list);
        item->setData(kNameRole, name);
        item->setData(Qt::AccessibleTextRole, name);
        if (name == target)
            targetItem = item;
    }
    if (found.names.isEmpty()) {
        auto *none = new QListWidgetItem(tr("No key matches"), m_list);
        none->setFlags(Qt::NoItemFlags);
    }
    // With no match this is null and clears the current row, so Enter has nothing to choose.
    m_list->setCurrentItem(targetItem);
    if (targetItem)
        m_list->scrollToItem(targetItem, QAbstractItemView::PositionAtCenter);
}

// Passes over rows that cannot be selected. From row 10 a step of 8 tries row 18; if that is a
// title, the step shrinks to 1 and row 19 is next. When no selectable row is found the current one
// stays. Without a current row the start is -1, which the last test catches.
void KeyPicker::moveCurrent(int step)
{
    int row = m_list->currentRow();
    const int count = m_list->count();
    for (int i = row + step; i >= 0 && i < count; i += step) {
        if (m_list->item(i)->flags() & Qt::ItemIsSelectable) {
            row = i;
            break;
        }
        if (std::abs(step) > 1)
            step = step > 0 ? 1 : -1; // a page may land on a header: go on one by one
    }
    if (row >= 0 && row < count && (m_list->item(row)->flags() & Qt::ItemIsSelectable)) {
        m_list->setCurrentRow(row);
        m_list->scrollToItem(m_list->item(row));
    }
}

// The keyboard focus stays in the search field, so the keys that move or choose in the list are
// taken here before QLineEdit sees them. Enter without a current key is taken too and leaves the
// picker open.
bool KeyPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return true;
        case Qt::Key_Up:
            moveCurrent(-1);
            return true;
        case Qt::Key_PageDown:
            moveCurrent(8);
            return true;
        case Qt::Key_PageUp:
            moveCurrent(-8);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (const QString name = currentName(); !name.isEmpty())
                choose(name);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The callback is copied to a local because close() leads to the deletion of the picker; no member
// is used after it. For the same reason name must not refer to a string the picker owns.
void KeyPicker::choose(const QString &name)
{
    // Closed first: the choice may rebuild the panel that holds the drop-down.
    const auto onChoose = m_onChoose;
    close();
    if (onChoose)
        onChoose(name);
}

QStringListModel *KeyDropdown::catalogModel()
{
    // The application owns the model. The guarded pointer turns null when the model is destroyed,
    // so a later call makes a new one instead of using a dangling pointer.
    static QPointer<QStringListModel> model;
    if (!model) {
        QStringList names;
        names.reserve(int(domain::allKeys().size()));
        for (const auto &[name, usage] : domain::allKeys())
            names.append(QString::fromStdString(name));
        model = new QStringListModel(names, qApp);
    }
    return model;
}

KeyDropdown::KeyDropdown(const QString &label, const QString &current, std::function<void(const QString &)> onChoose,
                         QWidget *parent)
    : QWidget(parent)
    , m_combo(new KeyNameBox(this, [this](const QString &typed) { openPicker(typed); }))
    , m_onChoose(std::move(onChoose))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    if (!label.isEmpty())
        column->addWidget(fieldCaption(label, this));
    m_combo->setMaxVisibleItems(16);
    // The field fills the panel's width: sizing it to the longest of the catalog's names
    // would measure every name each time the style or font changes (see KeyNameBox).
    m_combo->setPlaceholderText(tr("Choose a key"));
    // Named by what it sets, also in a macro step where no caption shows.
    installDropdownAccessibility();
    m_combo->setAccessibleName(label.isEmpty() ? tr("Key") : label);
    column->addWidget(m_combo);
    setCurrentName(current);
    // Arrow keys on the closed field still reach the combo box and change its index, so a choice
    // can come from here as well as from the picker.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return; // a choice of nothing keeps the name
        const QString name = m_combo->itemText(index);
        if (m_onChoose)
            m_onChoose(name);
    });
}

// A catalog name selects its row in the shared model. Another name gets the field's own model, so
// the shared one stays the same for all fields. setModel() can select a row by itself, which is
// why the index is set after it.
void KeyDropdown::setCurrentName(const QString &name)
{
    const QSignalBlocker blocker(m_combo);
    QStringListModel *shared = catalogModel();
    if (name.isEmpty()) {
        // No key chosen yet: the field shows its placeholder.
        if (m_combo->model() != shared)
            m_combo->setModel(shared);
        m_combo->setCurrentIndex(-1);
        return;
    }
    const int catalogIndex = int(shared->stringList().indexOf(name));
    if (catalogIndex >= 0) {
        if (m_combo->model() != shared)
            m_combo->setModel(shared);
        m_combo->setCurrentIndex(catalogIndex);
        return;
    }
    if (!m_ownModel)
        m_ownModel = new QStringListModel(this);
    m_ownModel->setStringList(keyDropdownEntries(name));
    if (m_combo->model() != m_ownModel)
        m_combo->setModel(m_ownModel);
    // Relies on keyDropdownEntries() putting a name from outside the catalog last.
    m_combo->setCurrentIndex(m_ownModel->rowCount() - 1);
}

KeyPicker *KeyDropdown::openPicker(const QString &typed)
{
    if (m_picker)
        m_picker->close();
    const QPointer<QComboBox> combo = m_combo;
    // The focus goes back to the field before m_onChoose runs, since that call may rebuild the
    // controls around it.
    m_picker = new KeyPicker(m_combo, currentName(), typed, [this, combo](const QString &name) {
        if (combo)
            combo->setFocus(Qt::PopupFocusReason);
        if (m_onChoose)
            m_onChoose(name);
    });
    return m_picker;
}

QString KeyDropdown::currentName() const
{
    return m_combo->currentText();
}

} // namespace zentile::ui
