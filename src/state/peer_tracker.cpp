#include "state/peer_tracker.h"

#include "injector/key_injector.h"

namespace zentile::state {

bool PeerTracker::setLink(quint64 linkId, const std::optional<QString> &peerAddress)
{
    const bool hadLink = m_linkId != 0;
    const bool changed = linkId != m_linkId;
    m_linkId = linkId;
    m_peer.reset();
    if (linkId != 0 && peerAddress) {
        const QHostAddress address(*peerAddress);
        if (!address.isNull())
            m_peer = address;
    }
    // With no link at all, releasing is always right: nothing may stay held for a phone
    // that is gone.
    return linkId == 0 || (hadLink && changed);
}

bool PeerTracker::accepts(const QHostAddress &sender) const
{
    return m_peer && injector::isSameHost(*m_peer, sender);
}

} // namespace zentile::state
