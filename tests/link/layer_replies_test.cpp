/*
 * Checks how the phone's replies to the layer commands are read, and how the request that stores a
 * layer is written. The reading tests are table-driven: a helper turns the value read, or the
 * exception thrown, into one string, so a row needs just the reply line and the expected text. The
 * request is compared with the dump of a JSON tree built by hand. The last test goes through the
 * asynchronous reader instead and looks at which thread the parsing callback ran on, for a reply
 * under the size limit, one over it, and one that fails.
 */
#include "domain/format_error.h"
#include "link/layer_replies.h"
#include "link/link_exception.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace zentile;
using domain::Json;

namespace {

// Rows splice this into reply lines, and its displayName, "Media", gives the length 5 that the
// worker thread test expects of a small reply.
const QByteArray kDocument =
    R"({"schemaVersion":2,"id":"media","displayName":"Media","columns":2,"rows":1,"keys":[{"type":"key","colSpan":1,"rowSpan":1,"label":"Play","subLabel":null,"action":{"type":"consumer","usageId":205},"backgroundColorValue":null,"labelColorValue":null,"icon":null}]})";

// How reading ended, in a form rows compare: "layer <dump>", "list <id>|<name>|<custom>|<hidden>;...",
// "link:<code>", "format:<message>" or "invalid_argument:<message>".
template<typename Read>
QString outcome(Read read)
{
    // Other exception types pass through, the JSON library's own included, so a reader has to turn
    // a parse failure into a FormatError for the "no JSON" row to match.
    try {
        return read();
    } catch (const link::LinkException &e) {
        return QStringLiteral("link:") + e.code();
    } catch (const domain::FormatError &e) {
        return QStringLiteral("format:") + QString::fromUtf8(e.what());
    } catch (const std::invalid_argument &e) {
        return QStringLiteral("invalid_argument:") + QString::fromUtf8(e.what());
    }
}

// Writes the layer out again after reading it, so the comparison covers every field toJson()
// writes and does not depend on the key order or spacing of the reply.
QString layerOutcome(const QByteArray &line)
{
    return outcome([&] { return QStringLiteral("layer ") + QString::fromStdString(link::readGetLayerReply(line).toJson().dump()); });
}

// The flags print as 0 or 1: custom false and hidden true end an entry with "|0|1". An empty
// vector gives "list " with its trailing space, which the "empty list" row expects.
QString listText(const std::vector<link::LayerSummary> &summaries)
{
    QStringList entries;
    for (const link::LayerSummary &s : summaries)
        entries << QStringLiteral("%1|%2|%3|%4").arg(s.id, s.displayName).arg(s.custom).arg(s.hidden);
    return QStringLiteral("list ") + entries.join(QLatin1Char(';'));
}

QString listOutcome(const QByteArray &line)
{
    return outcome([&] { return listText(link::readListLayersReply(line)); });
}

// Takes the document through the JSON tree and back, so the expected text has the same form as the
// one layerOutcome() produces. The reply reader is thereby checked against
// LayerDefinition::fromJson().
QByteArray layerDump(const QByteArray &document)
{
    return QByteArray::fromStdString(domain::LayerDefinition::fromJson(Json::parse(document.toStdString())).toJson().dump());
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared; a slot whose name ends in _data
// fills the table for the slot named before the suffix.
class LayerRepliesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getLayerReply_data();
    void getLayerReply();
    void listLayersReply_data();
    void listLayersReply();
    void putLayerRequestIsTheTreeDump();
    void largeRepliesAreReadOnAWorkerThread();
};

void LayerRepliesTest::getLayerReply_data()
{
    // Values must be streamed into a row in the order of these columns and with exactly these
    // types, which is why the rows wrap bare literals.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    const QString layer = QStringLiteral("layer ") + QString::fromUtf8(layerDump(kDocument));
    // The + binds tighter than <<, so the whole line is joined before it enters the row.
    QTest::newRow("success") << R"({"ok":true,"definition":)" + kDocument + "}" << layer;
    // The definition comes before "ok", so the reader can't count on knowing the outcome when it
    // meets the layer. Unknown keys, nested ones too, are skipped.
    QTest::newRow("definition first, extras around")
        << R"({"x":[{"y":null}],"definition":)" + kDocument + R"(,"ok":true,"error":null})" << layer;
    // With a repeated key the later value wins: the null is replaced by the document, so this
    // reads as a success.
    QTest::newRow("last definition counts") << R"({"ok":true,"definition":null,"definition":)" + kDocument + "}" << layer;
    QTest::newRow("phone's error") << QByteArray(R"({"ok":false,"error":"not_found"})") << QStringLiteral("link:not_found");
    // The same rule the other way round: a complete definition has been read by the time the
    // second "ok" turns the reply into a refusal, and the refusal wins.
    QTest::newRow("last ok counts") << R"({"ok":true,"definition":)" + kDocument + R"(,"ok":false,"error":"busy"})"
                                    << QStringLiteral("link:busy");
    // Anything but a boolean true counts as a refusal, and without an "error" text the code
    // becomes "unknown".
    QTest::newRow("ok not a boolean") << R"({"ok":"yes","definition":)" + kDocument + "}" << QStringLiteral("link:unknown");
    // An "error" of the wrong type is a format error and does not fall back to "unknown", unlike a
    // missing one.
    QTest::newRow("error not text") << QByteArray(R"({"ok":false,"error":5})")
                                    << QStringLiteral(R"(format:the phone's "error" must be a string)");
    QTest::newRow("no definition") << QByteArray(R"({"ok":true})") << QStringLiteral(R"(format:the phone's reply has no "definition")");
    // A null is treated as if the key were absent, hence the same message as in the row above;
    // other wrong types get a message of their own.
    QTest::newRow("null definition") << QByteArray(R"({"ok":true,"definition":null})")
                                     << QStringLiteral(R"(format:the phone's reply has no "definition")");
    QTest::newRow("definition not an object") << QByteArray(R"({"ok":true,"definition":[]})")
                                              << QStringLiteral(R"(format:the phone's "definition" must be a JSON object)");
    // The layer's own complaint comes through unchanged, without the words about the phone's
    // reply.
    QTest::newRow("bad layer") << QByteArray(R"({"ok":true,"definition":{"id":"a"}})") << QStringLiteral(R"(format:"displayName" is required)");
    // An unknown action type surfaces as std::invalid_argument and not as a FormatError, so
    // callers have two exception types to handle for a bad definition.
    QTest::newRow("unknown action type")
        << QByteArray(R"({"ok":true,"definition":{"id":"a","displayName":"A","columns":1,"rows":1,"keys":[{"label":"x","action":{"type":"warp"}}]}})")
        << QStringLiteral("invalid_argument:Unknown action type: warp");
    QTest::newRow("reply not an object") << QByteArray("[1]") << QStringLiteral("format:the phone's reply is not a JSON object");
    // An expected text that ends in "JSON: " tells getLayerReply() to compare just the beginning.
    QTest::newRow("no JSON") << QByteArray(R"({"ok":true,)") << QStringLiteral("format:invalid JSON: ");
    // The object is complete and valid here, so the reader must go on to the end of the text and
    // not stop at the closing brace.
    QTest::newRow("trailing text") << R"({"ok":true,"definition":)" + kDocument + "} x" << QStringLiteral("format:invalid JSON: ");
}

void LayerRepliesTest::getLayerReply()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    const QString got = layerOutcome(line);
    if (expected.endsWith(QLatin1String("JSON: ")))
        QVERIFY2(got.startsWith(expected), qPrintable(got)); // the parser's own words follow
    else
        QCOMPARE(got, expected);
}

void LayerRepliesTest::listLayersReply_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    // The second entry has its keys in another order, a null "hidden" that reads as false, and an
    // unknown nested value; the first carries text beyond ASCII.
    QTest::newRow("entries in order")
        << QByteArray(R"({"ok":true,"layers":[{"id":"media","displayName":"Média ✓","custom":false,"hidden":true},)"
                      R"({"hidden":null,"custom":true,"displayName":"C","id":"custom_1","extra":{"a":[1]}}]})")
        << QStringLiteral("list media|Média ✓|0|1;custom_1|C|1|0");
    QTest::newRow("empty list") << QByteArray(R"({"layers":[],"ok":true})") << QStringLiteral("list ");
    QTest::newRow("phone's error") << QByteArray(R"({"ok":false,"error":"busy"})") << QStringLiteral("link:busy");
    QTest::newRow("no layers") << QByteArray(R"({"ok":true})") << QStringLiteral(R"(format:the phone's reply has no "layers")");
    QTest::newRow("layers not a list") << QByteArray(R"({"ok":true,"layers":{}})")
                                       << QStringLiteral(R"(format:the phone's "layers" must be an array)");
    QTest::newRow("entry not an object") << QByteArray(R"({"ok":true,"layers":[3]})")
                                         << QStringLiteral("format:layer entry must be a JSON object");
    QTest::newRow("id null") << QByteArray(R"({"ok":true,"layers":[{"id":null,"displayName":"A","custom":false}]})")
                             << QStringLiteral(R"(format:layer entry: "id" must be a string)");
    // A missing "custom" gives the message for a wrong type, since the flag is required, while
    // "hidden" may be left out.
    QTest::newRow("custom missing") << QByteArray(R"({"ok":true,"layers":[{"id":"a","displayName":"A"}]})")
                                    << QStringLiteral(R"(format:layer entry: "custom" must be a boolean)");
    QTest::newRow("hidden not a boolean") << QByteArray(R"({"ok":true,"layers":[{"id":"a","displayName":"A","custom":false,"hidden":1}]})")
                                          << QStringLiteral(R"(format:layer entry: "hidden" must be a boolean)");
    // The number is overridden by the later "a", so a type error can't be reported as soon as the
    // first "id" is seen; it has to wait until the entry has ended.
    QTest::newRow("wrong type then right type")
        << QByteArray(R"({"ok":true,"layers":[{"id":1,"id":"a","displayName":"A","custom":false}]})") << QStringLiteral("list a|A|0|0");
}

void LayerRepliesTest::listLayersReply()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QCOMPARE(listOutcome(line), expected);
}

// Compares byte for byte, key order and the closing newline included, so putLayerRequest() may
// build its text in any way that gives the same bytes as the dump.
void LayerRepliesTest::putLayerRequestIsTheTreeDump()
{
    const domain::LayerDefinition layer = domain::LayerDefinition::fromJson(Json::parse(kDocument.toStdString()));
    Json request = Json::object();
    request["cmd"] = "putLayer";
    request["definition"] = layer.toJson();
    QCOMPARE(link::putLayerRequest(layer), QByteArray::fromStdString(request.dump()) + '\n');

    // A document written in many pieces.
    domain::LayerDefinition large = layer;
    // The labels alone come to 40 * 4096 = 163840 bytes. Neighbouring labels use different
    // letters, so pieces lost or swapped between them would show in the comparison.
    for (int i = 0; i < 40; ++i)
        large.keys.push_back(domain::SmartKey::create({.label = std::string(4096, char('a' + i % 26))}));
    request["definition"] = large.toJson();
    QCOMPARE(link::putLayerRequest(large), QByteArray::fromStdString(request.dump()) + '\n');

    // A lone 0xFF byte is not valid UTF-8. The request must fail with the JSON library's own
    // exception, as a dump of the tree would, and not send damaged text.
    domain::LayerDefinition bad = layer;
    bad.displayName = "\xff";
    QVERIFY_THROWS_EXCEPTION(Json::type_error, link::putLayerRequest(bad));
}

void LayerRepliesTest::largeRepliesAreReadOnAWorkerThread()
{
    // A document just over the size read in place: a label long enough to pass it.
    domain::LayerDefinition big = domain::LayerDefinition::fromJson(Json::parse(kDocument.toStdString()));
    // The name by itself has kLargeReplyBytes characters, so the JSON around it puts the line
    // above the limit.
    big.displayName = std::string(std::size_t(link::kLargeReplyBytes), 'n');
    const QByteArray bigLine = R"({"ok":true,"definition":)" + QByteArray::fromStdString(big.toJsonText()) + "}";

    // Returns the thread the callback ran on and the length of the name it read. The callback
    // writes to a local by reference, which holds because waitFor() runs the event loop until the
    // task is done, before the local goes away.
    const auto readOn = [](QByteArray line) {
        QThread *thread = nullptr;
        auto task = link::readReply(std::move(line), [&thread](QByteArrayView text) {
            thread = QThread::currentThread();
            return link::readGetLayerReply(text);
        });
        const domain::LayerDefinition layer = QCoro::waitFor(std::move(task));
        return std::pair{thread, layer.displayName.size()};
    };

    // A small reply is parsed in place, on the thread that asked for it.
    const auto [smallThread, smallName] = readOn(R"({"ok":true,"definition":)" + kDocument + "}");
    QCOMPARE(smallThread, QThread::currentThread());
    QCOMPARE(smallName, std::size_t(5));

    const auto [bigThread, bigName] = readOn(bigLine);
    // A null pointer would also differ from the current thread, so this first makes sure that the
    // callback ran at all.
    QVERIFY(bigThread != nullptr);
    QVERIFY(bigThread != QThread::currentThread());
    QCOMPARE(bigName, std::size_t(link::kLargeReplyBytes));

    // A failure on the worker thread reaches the awaiting coroutine as it is.
    QByteArray failing = bigLine;
    // The long definition stays in the line, so it is still over the limit and the refusal is
    // raised on the worker.
    failing.replace(R"("ok":true)", R"("ok":false,"error":"too_big")");
    const auto failure = [](QByteArray line) -> QCoro::Task<QString> {
        try {
            co_await link::readReply(std::move(line), [](QByteArrayView text) { return link::readGetLayerReply(text); });
        } catch (const link::LinkException &e) {
            co_return e.code();
        }
        // Reached when nothing was thrown; the text differs from the expected code, so a missing
        // exception fails the comparison.
        co_return QStringLiteral("read");
    };
    QCOMPARE(QCoro::waitFor(failure(failing)), QStringLiteral("too_big"));
}

// Provides a QCoreApplication, whose event loop waitFor() relies on, without needing a display.
QTEST_GUILESS_MAIN(LayerRepliesTest)
#include "layer_replies_test.moc"
