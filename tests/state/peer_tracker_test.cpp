// PeerTracker: which sender the receiver serves, and when held input must go.
#include "state/peer_tracker.h"

#include <QTest>

using namespace zentile;

class PeerTrackerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheLink_data();
    void followsTheLink();
    void acceptsChangesNothing();
};

void PeerTrackerTest::followsTheLink_data()
{
    // Each row: link events "<id>@<address>" ("0" for none), applied in order; after the
    // last, which senders pass; and after which events held input had to be released.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QStringList>("rejected");
    QTest::addColumn<QList<bool>>("releases");

    // Reporting no link asks for a release even on a fresh tracker, so true does not prove that a
    // link existed before.
    QTest::newRow("nothing linked") << QStringList{"0"} << QStringList{} << QStringList{"127.0.0.1"}
                                    << QList<bool>{true};
    // Going from no link to a first one asks for no release. A sender in IPv4-mapped form counts
    // as the same host as its plain IPv4 address.
    QTest::newRow("first link") << QStringList{"1@192.168.1.20"} << QStringList{"192.168.1.20", "::ffff:192.168.1.20"}
                                << QStringList{"192.168.1.21", "127.0.0.1"} << QList<bool>{false};
    // The mapped form is on the link's side here, so the two addresses have to match whichever of
    // them is mapped.
    QTest::newRow("mapped peer address, plain sender")
        << QStringList{"1@::ffff:10.0.0.7"} << QStringList{"10.0.0.7"} << QStringList{"10.0.0.8"} << QList<bool>{false};
    QTest::newRow("link ends") << QStringList{"1@192.168.1.20", "0"} << QStringList{}
                               << QStringList{"192.168.1.20"} << QList<bool>{false, true};
    QTest::newRow("another phone replaces the link")
        << QStringList{"1@192.168.1.20", "2@192.168.1.30"} << QStringList{"192.168.1.30"}
        << QStringList{"192.168.1.20"} << QList<bool>{false, true};
    // The address stays and only the id goes from 1 to 2, yet a release is due: the id tells a new
    // link from a repeated one, and comparing addresses alone would miss this case.
    QTest::newRow("the same phone links again")
        << QStringList{"1@192.168.1.20", "2@192.168.1.20"} << QStringList{"192.168.1.20"} << QStringList{}
        << QList<bool>{false, true};
    QTest::newRow("the same link announced twice")
        << QStringList{"1@192.168.1.20", "1@192.168.1.20"} << QStringList{"192.168.1.20"} << QStringList{}
        << QList<bool>{false, false};
    QTest::newRow("unparsable address accepts no one")
        << QStringList{"1@not an address"} << QStringList{} << QStringList{"0.0.0.0", "127.0.0.1"} << QList<bool>{false};
}

void PeerTrackerTest::followsTheLink()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, rejected);
    QFETCH(QList<bool>, releases);

    state::PeerTracker tracker;
    QList<bool> released;
    for (const QString &event : events) {
        const qsizetype at = event.indexOf(QLatin1Char('@'));
        const quint64 id = event.left(at).toULongLong();
        const std::optional<QString> address = at < 0 ? std::nullopt : std::optional(event.mid(at + 1));
        released.append(tracker.setLink(id, address));
    }
    QCOMPARE(released, releases);
    for (const QString &sender : accepted)
        QVERIFY2(tracker.accepts(QHostAddress(sender)), qPrintable(sender));
    for (const QString &sender : rejected)
        QVERIFY2(!tracker.accepts(QHostAddress(sender)), qPrintable(sender));
}

void PeerTrackerTest::acceptsChangesNothing()
{
    state::PeerTracker tracker;
    tracker.setLink(1, QStringLiteral("192.168.1.20"));
    // Datagrams from strangers and from the phone, in any order, leave the decision alone
    // and never ask for a release.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!tracker.accepts(QHostAddress(QStringLiteral("192.168.1.99"))));
        QVERIFY(tracker.accepts(QHostAddress(QStringLiteral("192.168.1.20"))));
    }
    // Link 1 must still count as a repeat after six sender checks. If accepts() altered the stored
    // link, it would show here or in peer().
    QVERIFY(!tracker.setLink(1, QStringLiteral("192.168.1.20")));
    QCOMPARE(tracker.peer(), std::optional(QHostAddress(QStringLiteral("192.168.1.20"))));
}

QTEST_GUILESS_MAIN(PeerTrackerTest)
#include "peer_tracker_test.moc"
