/*
 * Checks two small pieces of the link code by table: reading a layer summary from a JSON object,
 * and the text a link exception shows for an error code. In the first table an empty expected
 * string stands for a FormatError; otherwise the four fields are joined into one string and
 * compared.
 */
#include "domain/format_error.h"
#include "link/layer_summary.h"
#include "link/link_exception.h"

#include <QTest>

using namespace zentile;

class LayerSummaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data();
    void fromJson();
    void exceptionMessages_data();
    void exceptionMessages();
};

void LayerSummaryTest::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // "id|displayName|custom|hidden", or empty: format error

    QTest::newRow("all keys") << QByteArray(R"({"id":"media","displayName":"Media","custom":true,"hidden":true})")
                              << QStringLiteral("media|Media|1|1");
    // "hidden" may be missing or null and then reads as false; "custom" has no such default, as
    // the rows further down show.
    QTest::newRow("hidden missing") << QByteArray(R"({"id":"a","displayName":"A","custom":false})")
                                    << QStringLiteral("a|A|0|0");
    QTest::newRow("hidden null") << QByteArray(R"({"id":"a","displayName":"A","custom":false,"hidden":null})")
                                 << QStringLiteral("a|A|0|0");
    QTest::newRow("extra keys ignored") << QByteArray(R"({"x":1,"id":"a","displayName":"A","custom":false})")
                                        << QStringLiteral("a|A|0|0");
    QTest::newRow("custom missing") << QByteArray(R"({"id":"a","displayName":"A"})") << QString();
    QTest::newRow("custom null") << QByteArray(R"({"id":"a","displayName":"A","custom":null})") << QString();
    QTest::newRow("custom as string") << QByteArray(R"({"id":"a","displayName":"A","custom":"true"})") << QString();
    // Numbers and strings are not converted to booleans: neither 1 nor "true" is accepted.
    QTest::newRow("hidden as number") << QByteArray(R"({"id":"a","displayName":"A","custom":true,"hidden":1})") << QString();
    QTest::newRow("id missing") << QByteArray(R"({"displayName":"A","custom":true})") << QString();
    QTest::newRow("id as number") << QByteArray(R"({"id":7,"displayName":"A","custom":true})") << QString();
    QTest::newRow("displayName null") << QByteArray(R"({"id":"a","displayName":null,"custom":true})") << QString();
    // The values are of suitable types, but an array has no keys to find them by.
    QTest::newRow("not an object") << QByteArray(R"(["a","A",true])") << QString();
}

void LayerSummaryTest::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    // Parsed outside the exception check, so a typing mistake in a row's JSON fails the test and
    // can't pass as the expected FormatError.
    const domain::Json value = domain::Json::parse(json.toStdString());
    // A successful summary contains at least the three bars, so an empty string can't be mistaken
    // for one.
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(domain::FormatError, link::LayerSummary::fromJson(value));
        return;
    }
    const link::LayerSummary summary = link::LayerSummary::fromJson(value);
    QCOMPARE(QStringLiteral("%1|%2|%3|%4").arg(summary.id, summary.displayName).arg(int(summary.custom)).arg(int(summary.hidden)),
             expected);
}

void LayerSummaryTest::exceptionMessages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Two codes have sentences of their own; the others shown are appended to "Studio error: ".
    // The dash is not ASCII, so this row also shows that what() returns UTF-8.
    QTest::newRow("not linked") << QStringLiteral("not_linked")
                                << QStringLiteral("No phone linked \u2014 scan the QR code first.");
    QTest::newRow("timeout") << QStringLiteral("timeout") << QStringLiteral("The phone didn't answer in time.");
    QTest::newRow("phone's code") << QStringLiteral("not_found") << QStringLiteral("Studio error: not_found");
    QTest::newRow("unknown") << QStringLiteral("unknown") << QStringLiteral("Studio error: unknown");
}

void LayerSummaryTest::exceptionMessages()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    const link::LinkException error(code);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), message);
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

QTEST_GUILESS_MAIN(LayerSummaryTest)
#include "layer_summary_test.moc"
