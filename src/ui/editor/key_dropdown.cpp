#include "ui/editor/key_dropdown.h"

#include "domain/layers/key_catalog.h"
#include "ui/editor/dropdown_accessible.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_names.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace zentile::ui {

namespace {

// A drop-down as wide as `kMinimumNameLength` characters and an icon, whatever it lists:
// the size QComboBox gives under AdjustToMinimumContentsLengthWithIcon. Setting that policy
// would make the drop-down's list window at once; this one is made when the list first opens.
class KeyNameBox : public Dropdown
{
public:
    explicit KeyNameBox(QWidget *parent)
        : Dropdown(parent)
    {
    }

    QSize sizeHint() const override { return fieldSize(); }
    QSize minimumSizeHint() const override { return fieldSize(); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_size = QSize();
        Dropdown::changeEvent(event);
    }

private:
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
};

} // namespace

QStringListModel *KeyDropdown::catalogModel()
{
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
    , m_combo(new KeyNameBox(this))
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
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return; // a choice of nothing keeps the name
        const QString name = m_combo->itemText(index);
        if (m_onChoose)
            m_onChoose(name);
    });
}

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
    m_combo->setCurrentIndex(m_ownModel->rowCount() - 1);
}

QString KeyDropdown::currentName() const
{
    return m_combo->currentText();
}

} // namespace zentile::ui
