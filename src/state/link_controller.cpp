#include "state/link_controller.h"

#include "link/link_server.h"
#include "state/unawaited.h"

#include <QUrl>
#include <QUrlQuery>

namespace zentile::state {

LinkController::LinkController(link::LinkServer &server, QObject *parent)
    : QObject(parent)
    , _server(server)
{
    // Subscribe before starting: the start runs eagerly and may announce before it returns.
    _sub = connect(&_server, &link::LinkServer::linkChanged, this, &LinkController::_onLinkChanged);
    runUnawaited(_server.start(), QStringLiteral("start of the link server"));
    _onLinkChanged(_server.isLinked());
}

LinkController::~LinkController()
{
    dispose();
}

std::optional<QString> LinkController::pairingPayload() const
{
    if (!_server.lanIp())
        return std::nullopt;
    QString payload = _server.qrPayload();
    const QUrl url(payload);
    if (!url.isValid() || QUrlQuery(url).queryItemValue(QStringLiteral("secret")).isEmpty())
        return std::nullopt;
    return payload;
}

QCoro::Task<> LinkController::newQrCode()
{
    co_await _server.regenerateSecret();
}

QCoro::Task<> LinkController::disconnect()
{
    co_await _server.dropLink();
}

void LinkController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(_sub);
}

void LinkController::_onLinkChanged(bool linked)
{
    if (m_disposed)
        return;
    Q_EMIT pairingChanged();
    std::optional<QString> next;
    if (linked) {
        next = _server.deviceName();
        // A blank name would leave the pill and the status row empty: show the address.
        if (!next || next->trimmed().isEmpty())
            next = _server.peerAddress();
        // A linked server always knows its peer; keep the state "linked" regardless.
        if (!next)
            next = QString();
    }
    if (next == m_linkName)
        return;
    const std::optional<QString> previous = std::exchange(m_linkName, next);
    Q_EMIT linkNameChanged(previous, m_linkName);
}

} // namespace zentile::state
