#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace zentile::ui {

// The studio's tray icon: its look and tooltip show the link state, its menu offers Show,
// Settings, Unlink and Quit (the owner acts on the signals). Made only where the desktop
// has a tray. GUI thread.
class StudioTray : public QObject
{
    Q_OBJECT

public:
    explicit StudioTray(QObject *parent = nullptr);
    ~StudioTray() override;

    // Follows the link state: the linked phone's name, or none.
    void setLinkName(const std::optional<QString> &name);
    // "Zentile Studio — linked to Pixel 8" or "Zentile Studio — not linked".
    static QString toolTipFor(const std::optional<QString> &name);

    QSystemTrayIcon &icon() const { return *m_icon; }
    QMenu &menu() const { return *m_menu; }
    QAction &showAction() const { return *m_show; }
    QAction &settingsAction() const { return *m_settings; }
    QAction &unlinkAction() const { return *m_unlink; }
    QAction &quitAction() const { return *m_quit; }
    // Whether the icon shows the linked look.
    bool showsLinked() const { return m_linked; }

Q_SIGNALS:
    void showRequested();
    void settingsRequested();
    void unlinkRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu; // a widget: no QObject parent, owned here
    QSystemTrayIcon *m_icon;
    QAction *m_show;
    QAction *m_settings;
    QAction *m_unlink;
    QAction *m_quit;
    QIcon m_linkedIcon;
    QIcon m_unlinkedIcon;
    bool m_linked = false;
};

} // namespace zentile::ui
