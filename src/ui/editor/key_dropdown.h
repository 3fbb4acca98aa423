#pragma once

// A labelled drop-down of key names. All of them list the catalog from one shared model; the
// current name is listed even when outside the catalog.

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QStringListModel;

namespace zentile::ui {

class KeyDropdown : public QWidget
{
    Q_OBJECT
public:
    // Characters the field shows at least; longer names are elided.
    static constexpr int kMinimumNameLength = 10;

    // An empty label shows no caption.
    KeyDropdown(const QString &label, const QString &current, std::function<void(const QString &)> onChoose,
                QWidget *parent = nullptr);
    void setCurrentName(const QString &name);
    QString currentName() const;
    QComboBox *comboBox() const { return m_combo; }

    // The catalog's key names in order, shared by every key drop-down.
    static QStringListModel *catalogModel();

private:
    QComboBox *m_combo;
    QStringListModel *m_ownModel = nullptr; // catalog plus a name outside it, only when needed
    std::function<void(const QString &)> m_onChoose;
};

} // namespace zentile::ui
