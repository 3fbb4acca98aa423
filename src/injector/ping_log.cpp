/*
 * Limits ping lines by counting them in a window that opens with the first ping and closes at the
 * first flush() after its time is up. ping() flushes before it looks at the window, so a summary
 * precedes the new line and a fresh window can open.
 */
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
    // With ten lines per window, 15 pings in one window give ten lines and leave five for the
    // summary.
    ++m_leftOut;
    if (m_leftOutSenders.size() < kMaxCountedSenders)
        m_leftOutSenders.insert(sender);
    else if (!m_leftOutSenders.contains(sender))
        m_tooManySenders = true;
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
    // Rounded up, so a timer set to this does not fire before the window ends: 0.4 ms left gives 1
    // ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_windowStart + kWindow - m_clock());
    return std::max(left, std::chrono::milliseconds(0));
}

QString PingLog::groupedNumber(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Works from the right so inserted spaces do not shift later positions: 1234567 gets one at 4,
    // then at 1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QStringList PingLog::takeSummaries()
{
    if (m_leftOut == 0)
        return {};
    QString from;
    if (m_tooManySenders)
        from = QStringLiteral("more than %1 senders").arg(groupedNumber(kMaxCountedSenders));
    else if (m_leftOutSenders.size() == 1)
        from = m_leftOutSenders.begin()->toString();
    else
        from = QStringLiteral("%1 senders").arg(groupedNumber(m_leftOutSenders.size()));
    const QString line = QStringLiteral("[Zentile Studio] \u2026 and %1 more pings from %2").arg(groupedNumber(m_leftOut), from);
    m_leftOut = 0;
    m_leftOutSenders.clear();
    m_tooManySenders = false;
    return {line};
}

} // namespace zentile::injector
