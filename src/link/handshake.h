#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace zentile::link {

class LineChannel;

// The phone at the other end of a connection whose hello passed.
struct LinkedPeer
{
    QString address;                // numeric IP address of the connection's remote end
    std::optional<QString> device;  // the hello's `device`, when it named one
};

// How a hello went: the linked peer, or why there is none.
struct HandshakeResult
{
    QString address; // the connection's remote address, numeric; empty when unknown
    std::optional<LinkedPeer> peer;
    // Why the hello failed, for the log; never holds what the connection sent.
    QString failure;
    // The hello was well-formed but had a wrong `cmd` or `secret`; it got the refusal.
    bool refused = false;
};

struct HandshakeOptions
{
    std::chrono::milliseconds helloTimeout{10000};
    std::chrono::milliseconds writeTimeout{5000};
};

// Reads the first line of `channel` (at most helloTimeout), checks it against the secret
// that `secret()` gives when the line has come, and answers it: the acceptance with this
// desktop's host name, or the refusal for a wrong `cmd` or `secret`. Never fails; the
// channel stays open either way and is the caller's to close or to link.
QCoro::Task<HandshakeResult> handshake(QPointer<LineChannel> channel, std::function<std::optional<QString>()> secret,
                                       HandshakeOptions options);

} // namespace zentile::link
