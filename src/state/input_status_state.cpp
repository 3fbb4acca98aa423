#include "state/input_status_state.h"

namespace zentile::state {

InputStatusState::InputStatusState(QObject *parent)
    : QObject(parent)
{
}

void InputStatusState::setValue(const injector::InputStatus &status)
{
    if (m_value == status)
        return;
    m_value = status;
    Q_EMIT valueChanged();
}

bool InputStatusState::isFull() const
{
    return m_value && m_value->kind == injector::InputStatus::Kind::Full;
}

QString inputNoticeText(const injector::InputStatus &status)
{
    switch (status.kind) {
    case injector::InputStatus::Kind::Full:
        return {};
    case injector::InputStatus::Kind::Partial:
        return QStringLiteral("Keys reach only X11 apps on this Wayland desktop");
    case injector::InputStatus::Kind::Unavailable:
        return QStringLiteral("Keystrokes are blocked: Zentile Studio can't reach your desktop's input");
    case injector::InputStatus::Kind::Refused:
        return QStringLiteral("Input permission was refused");
    }
    return {};
}

QString inputBackendLabel(const injector::InputStatus &status)
{
    if (status.backend == "xtest")
        return QStringLiteral("XTest");
    if (status.backend == "uinput")
        return QStringLiteral("uinput");
    if (status.backend == "portal")
        return QStringLiteral("desktop portal");
    if (status.backend == "unavailable")
        return QStringLiteral("unavailable");
    return QString::fromStdString(status.backend);
}

bool offersAllowAgain(const injector::InputStatus &status)
{
    return status.kind == injector::InputStatus::Kind::Refused;
}

} // namespace zentile::state
