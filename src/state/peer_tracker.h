#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace zentile::state {

// Decides which sender the report receiver serves: the linked phone, known by the address
// its link came from. The address is parsed once, when the link changes, so the check per
// datagram is a plain comparison. Owned by the state container; GUI thread.
class PeerTracker
{
public:
    // The link changed: `linkId` names the current link (0: none) and `peerAddress` is its
    // phone's numeric address. True when input held for an earlier link must now be
    // released: a link ended, or another link (even from the same address) replaced it.
    bool setLink(quint64 linkId, const std::optional<QString> &peerAddress);

    // Whether an input datagram from `sender` comes from the linked phone. Changes nothing.
    bool accepts(const QHostAddress &sender) const;

    const std::optional<QHostAddress> &peer() const { return m_peer; }

private:
    quint64 m_linkId = 0;
    std::optional<QHostAddress> m_peer;
};

} // namespace zentile::state
