#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace zentile::injector {

// Keeps a ping flood out of the log, however many senders it comes from (addresses are
// easily forged): at most kLinesPerWindow ping lines per window of kWindow, and once the
// window has ended one line that sums up the pings left out ("… and 1 234 more pings from
// 10.0.0.7" for one sender, "… and 300 000 more pings from 2 000 senders" for more). Only
// builds the lines; the receiver writes them. The receiver's thread.
class PingLog
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    static constexpr int kLinesPerWindow = 10;
    static constexpr std::chrono::milliseconds kWindow{1000};
    // Senders told apart per window; beyond, the summary says "more than" this many.
    static constexpr qsizetype kMaxCountedSenders = 4096;

    // `clock` empty: the steady clock.
    explicit PingLog(Clock clock = {});

    // The lines to write for a ping from `sender`:`port` now: the summaries of a window that
    // has ended, then the ping's own line unless this window has had its share.
    QStringList ping(const QHostAddress &sender, quint16 port);
    // The summaries of a window that has ended by now; nothing while it still runs.
    QStringList flush();
    // Whether pings were left out that no summary has reported yet.
    bool hasLeftOut() const { return m_leftOut > 0; }
    // How long until the current window ends (zero when it has).
    std::chrono::milliseconds untilWindowEnd() const;

    // 1234567 as "1 234 567".
    static QString groupedNumber(qint64 value);

private:
    QStringList takeSummaries();

    Clock m_clock;
    TimePoint m_windowStart;
    bool m_windowOpen = false;
    int m_linesInWindow = 0;
    qint64 m_leftOut = 0;
    QSet<QHostAddress> m_leftOutSenders; // at most kMaxCountedSenders
    bool m_tooManySenders = false;
};

} // namespace zentile::injector
