#pragma once

// A labelled drop-down of key names. All of them list the catalog from one shared model; the
// current name is listed even when outside the catalog.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QStringListModel;

namespace zentile::ui {

// The key picker: a search field over the catalog's keys in groups (navigation, function
// keys, letters, digits, symbols, keypad). Typing narrows the list; Enter takes the best
// match ("f5" takes F5, "page" Page Up), or the entry the arrow keys moved to; Esc closes
// it and keeps the key. A popup window that deletes itself when closed.
class KeyPicker : public QWidget
{
    Q_OBJECT
public:
    KeyPicker(QWidget *anchor, const QString &current, const QString &typed, std::function<void(const QString &)> onChoose);
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // The name Enter would take now; empty when nothing matches.
    QString currentName() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    void moveCurrent(int step);
    void choose(const QString &name);

    QLineEdit *m_search;
    QListWidget *m_list;
    QString m_current;
    std::function<void(const QString &)> m_onChoose;
    QPointer<KeyPicker> m_picker;
};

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
    // Opens the key picker below the field with `typed` in its search field (the drop-down
    // opens it, or a letter typed on the field); the open one, or null.
    KeyPicker *openPicker(const QString &typed = QString());
    KeyPicker *picker() const { return m_picker; }

    // The catalog's key names in order, shared by every key drop-down.
    static QStringListModel *catalogModel();

private:
    QComboBox *m_combo;
    QStringListModel *m_ownModel = nullptr; // catalog plus a name outside it, only when needed
    std::function<void(const QString &)> m_onChoose;
    QPointer<KeyPicker> m_picker;
};

} // namespace zentile::ui
