#include "link/link_exception.h"

#include "domain/link_protocol.h"

namespace zentile::link {

LinkException::LinkException(QString code)
    : m_code(std::move(code))
    , m_what(messageFor(m_code).toStdString())
{
}

QString LinkException::message() const
{
    return messageFor(m_code);
}

QString LinkException::messageFor(const QString &code)
{
    if (code == QLatin1String(domain::protocol::error::kNotLinked))
        return QStringLiteral("No phone linked \u2014 scan the QR code first.");
    if (code == QLatin1String(domain::protocol::error::kTimeout))
        return QStringLiteral("The phone didn't answer in time.");
    if (code == QLatin1String(domain::protocol::error::kLinkClosed))
        return QStringLiteral("The phone closed the link before answering.");
    return QStringLiteral("Studio error: ") + code;
}

} // namespace zentile::link
