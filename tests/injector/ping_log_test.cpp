/*
 * Checks how PingLog limits its output: the first pings of a time window each give a line, later
 * ones are only counted, and flush returns one summary once the window is over. The tests pass in
 * a clock that reads a local variable, so they move time by hand instead of waiting. Digit
 * grouping, which the summaries use for their counts, is tested separately.
 */
#include "injector/ping_log.h"

#include <QTest>

using namespace zentile;
using namespace zentile::injector;

class PingLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupedNumber_data();
    void groupedNumber();
    void summariesPerSender();
    void fixedLinesPerWindow_data();
    void fixedLinesPerWindow();
};

void PingLogTest::groupedNumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << qint64(7) << "7";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("four digits") << qint64(1234) << "1 234";
    QTest::newRow("six digits") << qint64(108000) << "108 000";
    QTest::newRow("seven digits") << qint64(1234567) << "1 234 567";
}

void PingLogTest::groupedNumber()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(PingLog::groupedNumber(value), text);
}

void PingLogTest::summariesPerSender()
{
    PingLog::TimePoint now;
    // The clock captures now by reference, so each later change to now is what the log sees as the
    // current time.
    PingLog log([&now] { return now; });
    const QHostAddress a("10.0.0.7");
    const QHostAddress b("10.0.0.8");
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines += log.ping(a, 5000);
    QCOMPARE(lines.size(), 10);
    QVERIFY(!log.hasLeftOut());
    // The ten lines are shared by all senders: a has used them up, so even the first ping from b
    // gives no line.
    for (int i = 0; i < 3; ++i)
        QVERIFY(log.ping(b, 6000).isEmpty());
    QVERIFY(log.ping(a, 5000).isEmpty());
    QVERIFY(log.hasLeftOut());
    QCOMPARE(log.untilWindowEnd(), std::chrono::milliseconds(1000));

    now += std::chrono::milliseconds(400);
    // At 400 ms the window is still open, so flush returns nothing and must keep the counts for
    // the later summary.
    QVERIFY(log.flush().isEmpty());
    QCOMPARE(log.untilWindowEnd(), std::chrono::milliseconds(600));
    now += std::chrono::milliseconds(600);
    // Three pings from b and one from a were left out, which makes 4 from 2 senders.
    QCOMPARE(log.flush(), QStringList{QStringLiteral("[Zentile Studio] \u2026 and 4 more pings from 2 senders")});
    QVERIFY(!log.hasLeftOut());
    // A new window logs again.
    QCOMPARE(log.ping(b, 6000), QStringList{QStringLiteral("[Zentile Studio] ping from 10.0.0.8:6000 \u2192 pong")});
}

void PingLogTest::fixedLinesPerWindow_data()
{
    QTest::addColumn<int>("senders");
    QTest::addColumn<int>("pingsEach");
    QTest::addColumn<QString>("summary");
    // The first ten pings are logged one by one; the rest are summed up, counting only the
    // senders of pings left out.
    QTest::newRow("one sender") << 1 << 25 << "\u2026 and 15 more pings from 10.0.0.0";
    QTest::newRow("a few senders") << 4 << 10 << "\u2026 and 30 more pings from 3 senders";
    // 4101 senders with 2 pings make 8202; the ten logged lines use up the first five senders,
    // leaving 8192 pings from exactly 4096.
    QTest::newRow("as many as are told apart") << 4101 << 2 << "\u2026 and 8 192 more pings from 4 096 senders";
    // One sender more leaves 4097, past the limit, so the sender count becomes a lower bound while
    // the ping count stays exact.
    QTest::newRow("one more than told apart") << 4102 << 2 << "\u2026 and 8 194 more pings from more than 4 096 senders";
    QTest::newRow("forged flood") << 300000 << 1 << "\u2026 and 299 990 more pings from more than 4 096 senders";
}

void PingLogTest::fixedLinesPerWindow()
{
    QFETCH(int, senders);
    QFETCH(int, pingsEach);
    QFETCH(QString, summary);
    PingLog::TimePoint now;
    PingLog log([&now] { return now; });
    QStringList lines;
    for (int i = 0; i < senders; ++i) {
        const QHostAddress sender(quint32(0x0a000000u + quint32(i))); // 10.x.y.z
        for (int j = 0; j < pingsEach; ++j)
            lines += log.ping(sender, 5000);
    }
    QCOMPARE(lines.size(), PingLog::kLinesPerWindow);
    now += PingLog::kWindow;
    const QStringList summaries = log.flush();
    QCOMPARE(summaries, QStringList{QStringLiteral("[Zentile Studio] ") + summary});
    QVERIFY(!log.hasLeftOut());
    // The first flush used up the summary, so a second one must not repeat it.
    QVERIFY(log.flush().isEmpty());
}

QTEST_GUILESS_MAIN(PingLogTest)
#include "ping_log_test.moc"
