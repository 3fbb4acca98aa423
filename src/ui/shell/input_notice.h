#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace zentile::state {
class InputStatusState;
}

namespace zentile::ui {

// The main window's strip that says when input does not reach the whole desktop, with
// the injector's own reason: nothing reaches it, only X11 programs do (XTest on Wayland),
// or the desktop's permission was refused. Its button opens InputFixDialog. The shell
// decides when it shows; its text follows the input status.
class InputNotice : public QFrame
{
    Q_OBJECT

public:
    // Asks the desktop again to let the studio inject input.
    using AllowAgain = std::function<QCoro::Task<>()>;

    // `inputStatus` outlives the notice (the state container owns it).
    InputNotice(state::InputStatusState &inputStatus, AllowAgain allowAgain, QWidget *parent = nullptr);

    QString text() const;
    QPushButton *fixButton() const { return m_fix; }

    // Opens the dialog with the fix (also the button's action); for tests, the dialog.
    QDialog *openFixDialog();

private:
    void _update();

    state::InputStatusState &m_status;
    AllowAgain m_allowAgain;
    QLabel *m_text;
    QPushButton *m_fix;
};

// How to let the studio reach the desktop's input: "Allow again" when the desktop portal's
// permission was refused; otherwise what the opt-in package zentile-studio-uinput gives and
// costs, the command that installs it (with Copy) and "log out and back in".
class InputFixDialog : public QDialog
{
    Q_OBJECT

public:
    InputFixDialog(InputNotice::AllowAgain allowAgain, bool offersAllowAgain, QWidget *parent = nullptr);

    // The command that installs the access to /dev/uinput (what Copy puts on the clipboard).
    static QString manualCommands();

    QPushButton *allowAgainButton() const { return m_allowAgain; }
    QPushButton *copyButton() const { return m_copy; }

private:
    QPushButton *m_allowAgain = nullptr;
    QPushButton *m_copy = nullptr;
};

} // namespace zentile::ui
