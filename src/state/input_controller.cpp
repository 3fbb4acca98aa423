/*
 * Passes the receiver's listening state and the input status on to the screens, merging their two
 * change signals into one. It keeps no copies, so a slot on changed() reads the current values
 * through the getters.
 */
#include "state/input_controller.h"

#include "injector/key_injector.h"

namespace zentile::state {

InputController::InputController(injector::KeyInjectorService &receiver, const InputStatusState &status,
                                 QObject *parent)
    : QObject(parent)
    , m_receiver(&receiver)
    , m_status(status)
{
    // Both connections end with this object (their context), whichever goes first.
    connect(&receiver, &injector::KeyInjectorService::listeningChanged, this, &InputController::changed);
    connect(&status, &InputStatusState::valueChanged, this, &InputController::changed);
}

bool InputController::isListening() const
{
    // The QPointer turns null once the receiver is destroyed; the getters then answer as if
    // nothing listens.
    return m_receiver && m_receiver->isListening();
}

quint16 InputController::listeningPort() const
{
    return m_receiver ? m_receiver->localPort() : 0;
}

std::optional<QString> InputController::listenError() const
{
    return m_receiver ? m_receiver->listenError() : std::nullopt;
}

QCoro::Task<> InputController::startListening()
{
    // Without a receiver the task simply completes, with no failure.
    if (m_receiver)
        co_await m_receiver->start();
}

} // namespace zentile::state
