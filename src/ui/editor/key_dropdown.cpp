#include "ui/editor/key_dropdown.h"

#include "domain/layers/key_catalog.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_names.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>
#include <QVBoxLayout>

namespace zentile::ui {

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
    , m_combo(new Dropdown(this))
    , m_onChoose(std::move(onChoose))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    if (!label.isEmpty())
        column->addWidget(fieldCaption(label, this));
    m_combo->setMaxVisibleItems(16);
    // The field fills the panel's width: sizing it to the longest of the catalog's names
    // would measure every name each time the style or font changes.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(kMinimumNameLength);
    m_combo->setPlaceholderText(tr("Choose a key"));
    m_combo->setAccessibleName(label);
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
