/*
 * Gives each Dropdown an accessible interface of its own, through a factory registered with Qt.
 * The factory answers null for other objects, and Qt then goes on to its other factories. The
 * interface reads names and values from the widget whenever it is asked, so it keeps no copy that
 * could go stale.
 */
#include "ui/editor/dropdown_accessible.h"

#include "ui/editor/editor_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include <utility>

namespace zentile::ui {

namespace {

class DropdownAccessible : public QAccessibleWidget
{
public:
    explicit DropdownAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = box()->accessibleName();
            // A drop-down without an accessible name is named by its current entry.
            return name.isEmpty() ? box()->currentText() : name;
        }
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        return state;
    }

    QStringList actionNames() const override
    {
        // Both names are offered because clients differ in which one they call; doAction must
        // handle each name added here.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *dropdownInterface(const QString &className, QObject *object)
{
    // Dropdown adds no meta-object of its own: it is asked for as a QComboBox.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    // Plain combo boxes pass the test on the class name too; the cast keeps them with Qt's own
    // interface.
    if (auto *box = dynamic_cast<Dropdown *>(object))
        return new DropdownAccessible(box);
    return nullptr;
}

} // namespace

void installDropdownAccessibility()
{
    // exchange returns the old value: false on the first call, true on later ones.
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(&dropdownInterface);
}

} // namespace zentile::ui
