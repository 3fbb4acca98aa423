#include "injector/ping_log.h"

namespace zentile::injector {

PingLog::PingLog(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

QStringList PingLog::ping(const QHostAddress &sender, quint16 port)
{
    QStringList lines = flush();
    const TimePoint now = m_clock();
    if (!m_windowOpen) {
        m_windowOpen = true;
        m_windowStart = now;
        m_linesInWindow = 0;
    }
    if (m_linesInWindow < kLinesPerWindow) {
        ++m_linesInWindow;
        lines << QStringLiteral("[Zentile Studio] ping from %1:%2 \u2192 pong").arg(sender.toString()).arg(port);
        return lines;
    }
    for (auto &[address, count] : m_leftOut) {
        if (address == sender) {
            ++count;
            return lines;
        }
    }
    m_leftOut.emplace_back(sender, 1);
    return lines;
}

QStringList PingLog::flush()
{
    if (!m_windowOpen || m_clock() - m_windowStart < kWindow)
        return {};
    m_windowOpen = false;
    return takeSummaries();
}

std::chrono::milliseconds PingLog::untilWindowEnd() const
{
    if (!m_windowOpen)
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_windowStart + kWindow - m_clock());
    return std::max(left, std::chrono::milliseconds(0));
}

QString PingLog::groupedNumber(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QStringList PingLog::takeSummaries()
{
    QStringList lines;
    for (const auto &[address, count] : m_leftOut)
        lines << QStringLiteral("[Zentile Studio] \u2026 and %1 more pings from %2").arg(groupedNumber(count), address.toString());
    m_leftOut.clear();
    return lines;
}

} // namespace zentile::injector
