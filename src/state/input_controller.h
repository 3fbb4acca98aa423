#pragma once

#include "state/input_status_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zentile::injector {
class KeyInjectorService;
}

namespace zentile::state {

// The report receiver as the screens see it: whether it listens and on which UDP port, why
// its last start failed, and how far its input reaches. Created by the state container
// together with the receiver and torn down before it; GUI thread.
class InputController : public QObject
{
    Q_OBJECT

public:
    InputController(injector::KeyInjectorService &receiver, const InputStatusState &status,
                    QObject *parent = nullptr);

    bool isListening() const;
    // The bound UDP port, 0 while not listening.
    quint16 listeningPort() const;
    // Why the last start could not listen ("port 47820 is used by another program").
    std::optional<QString> listenError() const;
    // Which backend carries the input and how far it reaches; nullopt while unknown.
    std::optional<InputStatus> status() const { return m_status.value(); }

    // Starts the receiver, or starts it again after a failed start (a Retry button). Fails
    // as the receiver's start does; listenError() then says why.
    QCoro::Task<> startListening();

Q_SIGNALS:
    // isListening(), listenError() or status() changed.
    void changed();

private:
    QPointer<injector::KeyInjectorService> m_receiver;
    const InputStatusState &m_status;
};

} // namespace zentile::state
