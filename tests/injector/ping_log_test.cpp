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
    PingLog log([&now] { return now; });
    const QHostAddress a("10.0.0.7");
    const QHostAddress b("10.0.0.8");
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines += log.ping(a, 5000);
    QCOMPARE(lines.size(), 10);
    QVERIFY(!log.hasLeftOut());
    for (int i = 0; i < 3; ++i)
        QVERIFY(log.ping(b, 6000).isEmpty());
    QVERIFY(log.ping(a, 5000).isEmpty());
    QVERIFY(log.hasLeftOut());
    QCOMPARE(log.untilWindowEnd(), std::chrono::milliseconds(1000));

    now += std::chrono::milliseconds(400);
    QVERIFY(log.flush().isEmpty());
    QCOMPARE(log.untilWindowEnd(), std::chrono::milliseconds(600));
    now += std::chrono::milliseconds(600);
    QCOMPARE(log.flush(), (QStringList{QStringLiteral("[Zentile Studio] \u2026 and 3 more pings from 10.0.0.8"),
                                       QStringLiteral("[Zentile Studio] \u2026 and 1 more pings from 10.0.0.7")}));
    QVERIFY(!log.hasLeftOut());
    // A new window logs again.
    QCOMPARE(log.ping(b, 6000), QStringList{QStringLiteral("[Zentile Studio] ping from 10.0.0.8:6000 \u2192 pong")});
}

QTEST_GUILESS_MAIN(PingLogTest)
#include "ping_log_test.moc"
