/*
 * Builds the settings dialog and applies each change as the user makes it, so the only button is
 * Close. The constructor first fills the controls from the stored settings and the autostart entry
 * and connects their toggled signals last, so that filling them writes nothing back. Start at
 * login is the one change that can be undone here: when the autostart entry can't be changed, the
 * error label appears and the box returns to its former state.
 */
#include "ui/desktop/settings_dialog.h"

#include "state/app_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zentile::ui {

SettingsDialog::SettingsDialog(state::AppSettings &settings, AutostartEntry autostart, bool trayAvailable,
                               QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_autostart(std::move(autostart))
    , m_startAtLogin(new QCheckBox(tr("Start at login"), this))
    , m_closeToTray(new QCheckBox(tr("Keep running in the tray when the window is closed"), this))
    , m_typeCharacters(new QRadioButton(tr("Type the characters the keys show"), this))
    , m_pressPositions(new QRadioButton(tr("Press the same key positions, like a US keyboard (for games)"), this))
    , m_error(new QLabel(this))
{
    setWindowTitle(tr("Settings"));
    auto *keysTitle = new QLabel(tr("Keys from the phone"), this);
    keysTitle->setTextFormat(Qt::PlainText);
    auto *keys = new QButtonGroup(this);
    keys->addButton(m_typeCharacters);
    keys->addButton(m_pressPositions);
    // Any stored value other than Positions shows as typing characters, so one of the two choices
    // is checked from the start.
    const bool positions = m_settings.keysFromPhone() == state::KeysFromPhone::Positions;
    m_typeCharacters->setChecked(!positions);
    m_pressPositions->setChecked(positions);
    m_typeCharacters->setToolTip(tr("Keys and text blocks type what the editor shows, whatever this desktop's keyboard layout."));
    m_pressPositions->setToolTip(tr("Each key presses the key at the same place on a US keyboard; this desktop's layout decides the character."));
    // The entry on disk is the truth: the user may have removed it by hand.
    m_startAtLogin->setChecked(m_autostart.isEnabled());
    m_startAtLogin->setToolTip(tr("Starts Zentile Studio in the tray when you log in."));
    m_closeToTray->setChecked(m_settings.closeToTray());
    // Without a tray the box is only hidden; it still holds the stored choice, and the setting
    // stays as it was.
    m_closeToTray->setVisible(trayAvailable);
    m_error->setWordWrap(true);
    // The message may carry text from the system, such as a path; plain text keeps characters like
    // "<" from being read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(keysTitle);
    layout->addWidget(m_typeCharacters);
    layout->addWidget(m_pressPositions);
    layout->addSpacing(8);
    layout->addWidget(m_startAtLogin);
    layout->addWidget(m_closeToTray);
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addWidget(buttons);

    connect(m_startAtLogin, &QCheckBox::toggled, this, &SettingsDialog::_setStartAtLogin);
    connect(m_closeToTray, &QCheckBox::toggled, this, [this](bool enabled) { m_settings.setCloseToTray(enabled); });
    // Choosing one radio button toggles both, one off and one on. Reacting only to "on" stores the
    // choice and emits the signal once.
    connect(m_typeCharacters, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            _setKeysFromPhone(state::KeysFromPhone::Characters);
    });
    connect(m_pressPositions, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            _setKeysFromPhone(state::KeysFromPhone::Positions);
    });
}

void SettingsDialog::_setKeysFromPhone(state::KeysFromPhone keys)
{
    // Stored before the signal, so a listener that reads the settings already finds the new value.
    m_settings.setKeysFromPhone(keys);
    Q_EMIT keysFromPhoneChanged(keys);
}

QString SettingsDialog::errorText() const
{
    // isVisible is false as long as the dialog itself is not shown, while isHidden tells whether
    // the label was hidden on its own. The second test lets an error be read even when the dialog
    // is not on screen.
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

void SettingsDialog::_setStartAtLogin(bool enabled)
{
    if (!m_autostart.setEnabled(enabled)) {
        m_error->setText(tr("Could not change the start at login: %1").arg(m_autostart.errorString()));
        m_error->show();
        // Putting the box back would emit toggled and call this method again with the opposite
        // value. If turning the entry on fails, the box is unchecked without an attempt to turn
        // the entry off.
        const QSignalBlocker blocker(m_startAtLogin);
        m_startAtLogin->setChecked(!enabled);
        return;
    }
    m_error->clear();
    m_error->hide();
    // Reached only after the autostart entry was changed, so a failed change leaves the stored
    // setting alone.
    m_settings.setStartAtLogin(enabled);
}

} // namespace zentile::ui
