/*
 * Holds the last reported input status and turns a status into the words and choices the screens
 * show. The state object only stores and announces; the free functions below it work on any status
 * passed to them and keep nothing.
 */
#include "state/input_status_state.h"

#include <QCoreApplication>

namespace zentile::state {

namespace {

// The translation context of the input texts.
struct InputStatusText
{
    Q_DECLARE_TR_FUNCTIONS(zentile::state::InputStatusText)
};

} // namespace

InputStatusState::InputStatusState(QObject *parent)
    : QObject(parent)
{
}

void InputStatusState::setValue(const InputStatus &status)
{
    // An empty optional never equals a status, so the first report is always announced; after that
    // only a differing one is.
    if (m_value == status)
        return;
    // Stored before the signal, so that a slot calling value() or isFull() sees the new status.
    m_value = status;
    Q_EMIT valueChanged();
}

bool InputStatusState::isFull() const
{
    // False also while the status is still unknown, so false alone does not mean that input is
    // limited.
    return m_value && m_value->kind == InputStatus::Kind::Full;
}

QString inputNoticeText(const InputStatus &status)
{
    // There is no default case, which lets compilers warn when a new kind has no text here; a
    // value outside the enum falls through to the empty text.
    switch (status.kind) {
    case InputStatus::Kind::Full:
        return {};
    case InputStatus::Kind::Partial:
        return InputStatusText::tr("Keys reach only X11 apps on this Wayland desktop");
    case InputStatus::Kind::Unavailable:
        return InputStatusText::tr("Keystrokes are blocked: Zentile Studio can't reach your desktop's input");
    case InputStatus::Kind::Refused:
        return InputStatusText::tr("Input permission was refused");
    case InputStatus::Kind::Waiting: {
        const QString asking =
            InputStatusText::tr("Waiting for your desktop's permission \u2014 answer the question your desktop shows");
        if (status.dropped <= 0)
            return asking;
        // One press has its own sentence because the other text is worded for the plural: 1 gives
        // "(1 key press ...", 3 gives "(3 key presses ...".
        return asking + QLatin1Char(' ')
            + (status.dropped == 1
                   ? InputStatusText::tr("(1 key press from the phone dropped meanwhile)")
                   : InputStatusText::tr("(%1 key presses from the phone dropped meanwhile)").arg(status.dropped));
    }
    case InputStatus::Kind::Stopped:
        return InputStatusText::tr("Remote control was stopped on this desktop");
    }
    return {};
}

QString inputBackendLabel(const InputStatus &status)
{
    // Checked before the backend name, so a waiting status reads the same whichever backend it
    // carries.
    if (status.kind == InputStatus::Kind::Waiting)
        return InputStatusText::tr("waiting for permission");
    if (status.backend == "xtest")
        return QStringLiteral("XTest");
    if (status.backend == "uinput")
        return QStringLiteral("uinput");
    if (status.backend == "portal")
        return InputStatusText::tr("desktop portal");
    if (status.backend == "unavailable")
        return InputStatusText::tr("unavailable");
    // A backend name not listed above is shown untranslated, as it came.
    return QString::fromStdString(status.backend);
}

bool offersAllowAgain(const InputStatus &status)
{
    return status.kind == InputStatus::Kind::Refused || status.kind == InputStatus::Kind::Stopped;
}

} // namespace zentile::state
