#pragma once

#include "ui/desktop/autostart_entry.h"

#include <QDialog>

class QCheckBox;
class QLabel;

namespace zentile::state {
class AppSettings;
}

namespace zentile::ui {

// The studio's few settings: start at login (the XDG autostart entry) and, where there is
// a tray, whether closing the window keeps the studio running there. Changes apply at once.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(state::AppSettings &settings, AutostartEntry autostart, bool trayAvailable,
                   QWidget *parent = nullptr);

    QCheckBox &startAtLoginSwitch() const { return *m_startAtLogin; }
    QCheckBox &closeToTraySwitch() const { return *m_closeToTray; }
    // The last failure, empty while all went well.
    QString errorText() const;

private:
    void _setStartAtLogin(bool enabled);

    state::AppSettings &m_settings;
    AutostartEntry m_autostart;
    QCheckBox *m_startAtLogin;
    QCheckBox *m_closeToTray;
    QLabel *m_error;
};

} // namespace zentile::ui
