#pragma once

#include "state/app_settings.h"
#include "ui/desktop/autostart_entry.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace zentile::ui {

// The studio's few settings: what the phone's keys type, start at login (the XDG autostart
// entry) and, where there is a tray, whether closing the window keeps the studio running
// there. Changes are stored and apply at once.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(state::AppSettings &settings, AutostartEntry autostart, bool trayAvailable,
                   QWidget *parent = nullptr);

    QCheckBox &startAtLoginSwitch() const { return *m_startAtLogin; }
    QCheckBox &closeToTraySwitch() const { return *m_closeToTray; }
    QRadioButton &typeCharactersChoice() const { return *m_typeCharacters; }
    QRadioButton &pressPositionsChoice() const { return *m_pressPositions; }
    // The last failure, empty while all went well.
    QString errorText() const;

Q_SIGNALS:
    // The user chose what the phone's keys type; the settings already hold it.
    void keysFromPhoneChanged(state::KeysFromPhone keys);

private:
    void _setStartAtLogin(bool enabled);
    void _setKeysFromPhone(state::KeysFromPhone keys);

    state::AppSettings &m_settings;
    AutostartEntry m_autostart;
    QCheckBox *m_startAtLogin;
    QCheckBox *m_closeToTray;
    QRadioButton *m_typeCharacters;
    QRadioButton *m_pressPositions;
    QLabel *m_error;
};

} // namespace zentile::ui
