#include "state/link_controller.h"

#include "async/detached.h"
#include "link/link_server.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace zentile::state {

LinkController::LinkController(link::LinkServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    // Subscribe before starting: the start runs eagerly and may announce before it returns.
    m_subscription = connect(&m_server, &link::LinkServer::linkChanged, this, &LinkController::_onLinkChanged);
    // A start that failed or was retried changes the payload too (none while not listening).
    m_listeningSubscription = connect(&m_server, &link::LinkServer::listeningChanged, this, [this] {
        Q_EMIT listeningChanged();
        Q_EMIT pairingChanged();
    });
    async::startDetached(m_server.start(), QStringLiteral("start of the link server"));
    _onLinkChanged(m_server.isLinked());
}

LinkController::~LinkController()
{
    dispose();
}

std::optional<QString> LinkController::pairingPayload() const
{
    if (!m_server.isListening() || m_server.serverPort() == 0 || !m_server.lanIp())
        return std::nullopt;
    QString payload = m_server.qrPayload();
    const QUrl url(payload);
    if (!url.isValid() || QUrlQuery(url).queryItemValue(QStringLiteral("secret")).isEmpty())
        return std::nullopt;
    return payload;
}

QCoro::Task<> LinkController::newQrCode()
{
    co_await m_server.regenerateSecret();
}

QCoro::Task<> LinkController::unlink()
{
    co_await m_server.dropLink();
}

bool LinkController::phoneStoppedAnswering() const
{
    return !m_server.isLinked() && m_server.lastLinkEnd() == link::LinkEnd::StoppedAnswering;
}

bool LinkController::isListening() const
{
    return m_server.isListening();
}

quint16 LinkController::listeningPort() const
{
    return m_server.isListening() ? m_server.serverPort() : 0;
}

std::optional<QString> LinkController::listenError() const
{
    return m_server.listenError();
}

QCoro::Task<> LinkController::retryListening()
{
    co_await m_server.start();
}

void LinkController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(m_subscription);
    QObject::disconnect(m_listeningSubscription);
}

void LinkController::_onLinkChanged(bool linked)
{
    if (m_disposed)
        return;
    Q_EMIT pairingChanged();
    std::optional<QString> next;
    if (linked) {
        next = m_server.deviceName();
        // A blank name would leave the pill and the status row empty: show the address.
        if (!next || next->trimmed().isEmpty())
            next = m_server.peerAddress();
        // A linked server always knows its peer; keep the state "linked" regardless.
        if (!next)
            next = QString();
    }
    const quint64 linkId = linked ? m_server.linkId() : 0;
    const bool linkReplaced = linkId != m_linkId;
    m_linkId = linkId;
    if (next != m_linkName) {
        const std::optional<QString> previous = std::exchange(m_linkName, next);
        const QPointer self(this);
        Q_EMIT linkNameChanged(previous, m_linkName);
        if (!self || m_disposed)
            return;
    }
    if (linkReplaced)
        Q_EMIT linkChanged();
}

} // namespace zentile::state
