#pragma once

#include "domain/input_status.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zentile::state {

// The screens include nothing from the injector; its status is a plain domain value.
using InputStatus = domain::InputStatus;

// How far the studio's input reaches on this desktop: the injector's backend, whether it
// reaches X11 programs only (XTest under Wayland), nothing at all, or whether the user
// refused the desktop portal. Loading (nullopt) until the injector has been created; then
// it follows the injector (the desktop may close the portal session later). GUI thread.
class InputStatusState : public QObject
{
    Q_OBJECT

public:
    explicit InputStatusState(QObject *parent = nullptr);

    std::optional<InputStatus> value() const { return m_value; }
    void setValue(const InputStatus &status);

    // Whether input reaches every program: no notice shows.
    bool isFull() const;

Q_SIGNALS:
    void valueChanged();

private:
    std::optional<InputStatus> m_value;
};

// The main window's notice for a status, empty when none shows (uinput, the desktop portal,
// XTest in an X11 session):
//  - unavailable: "Keystrokes are blocked: Zentile Studio can't reach your desktop's input"
//  - XTest under Wayland: "Keys reach only X11 apps on this Wayland desktop"
//  - portal permission refused: "Input permission was refused"
//  - the desktop asking for the portal's permission: "Waiting for your desktop's permission
//    — answer the question your desktop shows", with the presses dropped meanwhile
//  - the desktop stopped the portal's session: "Remote control was stopped on this desktop"
QString inputNoticeText(const InputStatus &status);

// The backend as the pairing view's status line names it: "XTest", "uinput",
// "desktop portal" or "unavailable"; "waiting for permission" while the desktop asks.
QString inputBackendLabel(const InputStatus &status);

// Whether the fix is to ask the desktop portal again ("Allow again": the container's
// requestAccessibilityAccess()), rather than the udev rule or logging out and back in: the
// permission was refused, or the desktop stopped the session.
bool offersAllowAgain(const InputStatus &status);

} // namespace zentile::state
