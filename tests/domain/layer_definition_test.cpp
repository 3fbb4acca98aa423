/*
 * Checks how a LayerDefinition is read from JSON and written back. Valid documents are compared as
 * exact output bytes, so member order, defaults and dropped members count as well as values.
 * Invalid ones must fail with a given exception type and message, which names the offending member
 * or, for broken syntax, the line and column. Reading goes either through a parsed tree with
 * fromJson or straight from text with fromJsonText, and the round trip uses both.
 */
#include "domain/format_error.h"
#include "domain/json.h"
#include "domain/layers/layer_definition.h"

#include <QTest>

#include <stdexcept>

using namespace zentile;
using domain::Json;
using domain::LayerDefinition;

namespace {

std::string toStd(const QByteArray &bytes)
{
    // Built with an explicit length, so a zero byte inside the data would not cut the text short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray written(const LayerDefinition &layer)
{
    // Compact output without white space, which the expected strings in the tables have to match
    // byte for byte.
    return QByteArray::fromStdString(layer.toJson().dump());
}

} // namespace

class LayerDefinitionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void gridSizeIsLimited_data();
    void gridSizeIsLimited();
    void readsKeysInOrder();
    void rejects_data();
    void rejects();
    void syntaxErrorsNameLineAndColumn_data();
    void syntaxErrorsNameLineAndColumn();
    void builtLayerWritesCurrentVersion();
};

void LayerDefinitionTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("keys in fixed order, extras dropped")
        << QByteArray(R"({"keys":[],"rows":2,"extra":{"a":1},"columns":3,"displayName":"Main","id":"custom_1","schemaVersion":2})")
        << QByteArray(R"({"schemaVersion":2,"id":"custom_1","displayName":"Main","columns":3,"rows":2,"keys":[]})");
    // A document without a version is not raised to the current one: it is written back as 1,
    // while a layer built in code is written as 2.
    QTest::newRow("no version reads as 1 and writes 1")
        << QByteArray(R"({"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})")
        << QByteArray(R"({"schemaVersion":1,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})");
    QTest::newRow("null version reads as 1")
        << QByteArray(R"({"schemaVersion":null,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})")
        << QByteArray(R"({"schemaVersion":1,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})");
    // Version 0 is kept as it stands; the absent and null cases alone turn into 1.
    QTest::newRow("older versions kept")
        << QByteArray(R"({"schemaVersion":0,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})")
        << QByteArray(R"({"schemaVersion":0,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[]})");
    // Shows what the writer fills in: flex 2 becomes colSpan 2, absent spans become 1 and absent
    // modifiers 0. Absent labels, colors and icon are written as null, but absent col, row and
    // params are left out altogether.
    QTest::newRow("widgets written in list order")
        << QByteArray(R"({"schemaVersion":2,"id":"l","displayName":"L","columns":4,"rows":2,"keys":[)"
                      R"({"label":"One","action":{"type":"keystroke","keyCode":30},"col":0,"row":0},)"
                      R"({"type":"trackpad","flex":2,"rowSpan":2,"label":"Pad","action":{"type":"noop"},"params":{"gain":1.5}}]})")
        << QByteArray(R"({"schemaVersion":2,"id":"l","displayName":"L","columns":4,"rows":2,"keys":[)"
                      R"({"type":"key","colSpan":1,"rowSpan":1,"label":"One","subLabel":null,"action":{"type":"keystroke","keyCode":30,"modifiers":0},"backgroundColorValue":null,"labelColorValue":null,"icon":null,"col":0,"row":0},)"
                      R"({"type":"trackpad","colSpan":2,"rowSpan":2,"label":"Pad","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null,"params":{"gain":1.5}}]})");
}

void LayerDefinitionTest::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QCOMPARE(written(LayerDefinition::fromJson(Json::parse(toStd(input)))), output);
    // The expected output is read again, this time from text, and must come back unchanged. A
    // written document is therefore stable under further loads and saves.
    QCOMPARE(written(LayerDefinition::fromJsonText(toStd(output))), output);
}

void LayerDefinitionTest::gridSizeIsLimited_data()
{
    QTest::addColumn<qint64>("columns");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("readColumns");
    QTest::addColumn<qint64>("readRows");
    // Both sizes are brought into the range 1 to 8 when read; a value outside it is moved to the
    // nearer limit and not refused.
    QTest::newRow("in range") << qint64(8) << qint64(1) << qint64(8) << qint64(1);
    QTest::newRow("zero columns become 1") << qint64(0) << qint64(3) << qint64(1) << qint64(3);
    QTest::newRow("twelve columns become 8") << qint64(12) << qint64(3) << qint64(8) << qint64(3);
    QTest::newRow("negative rows become 1") << qint64(2) << qint64(-4) << qint64(2) << qint64(1);
    // The limit must be applied to the full 64-bit value. Cut to 32 bits first, the largest value
    // would turn into -1 and end as 1 instead of 8.
    QTest::newRow("64-bit extremes") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min()
                                     << qint64(8) << qint64(1);
}

void LayerDefinitionTest::gridSizeIsLimited()
{
    QFETCH(qint64, columns);
    QFETCH(qint64, rows);
    QFETCH(qint64, readColumns);
    QFETCH(qint64, readRows);
    Json json = Json::object();
    json["id"] = "x";
    json["displayName"] = "X";
    // qint64 and int64_t can be different types of equal width. The braces convert between them
    // here and give QCOMPARE the same type on both sides below.
    json["columns"] = int64_t{columns};
    json["rows"] = int64_t{rows};
    json["keys"] = Json::array();
    const LayerDefinition layer = LayerDefinition::fromJson(json);
    QCOMPARE(layer.columns, int64_t{readColumns});
    QCOMPARE(layer.rows, int64_t{readRows});
}

void LayerDefinitionTest::readsKeysInOrder()
{
    const LayerDefinition layer = LayerDefinition::fromJsonText(
        R"({"schemaVersion":2,"id":"custom_9","displayName":"Näme","columns":2,"rows":2,"keys":[)"
        R"({"label":"a","action":{"type":"noop"}},{"label":"b","action":{"type":"noop"}},{"label":"c","action":{"type":"noop"}}]})");
    QCOMPARE(layer.schemaVersion, int64_t{2});
    QCOMPARE(layer.id, std::string("custom_9"));
    // The name has a two-byte character, so this also shows that UTF-8 passes through unchanged.
    QCOMPARE(layer.displayName, std::string("Näme"));
    QCOMPARE(layer.keys.size(), std::size_t{3});
    QCOMPARE(layer.keys[0]->label(), std::string("a"));
    QCOMPARE(layer.keys[2]->label(), std::string("c"));
}

void LayerDefinitionTest::rejects_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("unknownType"); // std::invalid_argument instead of FormatError
    QTest::addColumn<QString>("message");

    // The other required members are absent too, yet the version is what gets reported: a document
    // from a newer schema need not follow the rules of this one.
    QTest::newRow("newer schema before anything else")
        << QByteArray(R"({"schemaVersion":3})") << false << QString("Layer schema v3 not supported");
    // The version comes last in the text and the members before it are wrong, so the check cannot
    // depend on the order in which members are written.
    QTest::newRow("newer schema even with bad keys after it")
        << QByteArray(R"({"keys":5,"id":null,"schemaVersion":17})") << false << QString("Layer schema v17 not supported");
    QTest::newRow("version with a fraction") << QByteArray(R"({"schemaVersion":2.5})") << false
                                             << QString(R"("schemaVersion" must be an integer)");
    QTest::newRow("id absent") << QByteArray(R"({"displayName":"A","columns":1,"rows":1,"keys":[]})") << false
                               << QString(R"("id" is required)");
    QTest::newRow("id null") << QByteArray(R"({"id":null,"displayName":"A","columns":1,"rows":1,"keys":[]})") << false
                             << QString(R"("id" is required)");
    // Both members have a wrong type. The message names the one that is checked first, not the one
    // that stands first by chance.
    QTest::newRow("id checked before displayName") << QByteArray(R"({"id":1,"displayName":2,"columns":1,"rows":1,"keys":[]})")
                                                   << false << QString(R"("id" must be a string)");
    QTest::newRow("displayName not text") << QByteArray(R"({"id":"a","displayName":[],"columns":1,"rows":1,"keys":[]})")
                                          << false << QString(R"("displayName" must be a string)");
    QTest::newRow("columns required") << QByteArray(R"({"id":"a","displayName":"A","rows":1,"keys":[]})") << false
                                      << QString(R"("columns" is required)");
    QTest::newRow("rows with a fraction") << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2.5,"keys":[]})")
                                          << false << QString(R"("rows" must be an integer)");
    QTest::newRow("keys required") << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2})") << false
                                   << QString(R"("keys" is required)");
    QTest::newRow("keys not a list") << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":{}})")
                                     << false << QString(R"("keys" must be a list)");
    QTest::newRow("widget not an object")
        << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":[{"label":"x","action":{"type":"noop"}},7]})")
        << false << QString("key 1 must be an object");
    // Indexes count from 0: the first widget is fine, and the second is reported as key 1.
    QTest::newRow("bad widget named by its index")
        << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":[{"label":"x","action":{"type":"noop"}},{"label":3}]})")
        << false << QString(R"(key 1: "label" must be a string)");
    // Each level adds its own place in front of the inner message: the widget, then the action,
    // then the step, and last the member.
    QTest::newRow("bad action inside a widget")
        << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":[{"label":"x","action":{"type":"macro","steps":[{"keyCode":1.5}]}}]})")
        << false << QString(R"(key 0: action: steps[0]: "keyCode" must be an integer)");
    // Type names are compared with case, so "NOOP" is not "noop". This error is of another type
    // and carries no "key 0:" in front.
    QTest::newRow("unknown action type passes unchanged")
        << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":[{"label":"x","action":{"type":"NOOP"}}]})")
        << true << QString("Unknown action type: NOOP");
    QTest::newRow("document not an object") << QByteArray(R"([1,2])") << false << QString("layer document must be an object");
    QTest::newRow("text that is no JSON") << QByteArray(R"({"id":)") << false << QString("invalid JSON");
    // Correct JSON grammar, but 1e999 is larger than the largest finite double, so the text is
    // refused like a syntax error.
    QTest::newRow("number beyond a double") << QByteArray(R"({"id":"a","x":1e999})") << false << QString("invalid JSON");
    // 300 open lists exceed the limit of 256 levels. The brackets are balanced, so depth is the
    // reason for the refusal.
    QTest::newRow("nesting beyond the limit") << QByteArray(300, '[') + QByteArray(300, ']') << false
                                              << QString("JSON nests deeper than 256 levels");
    // The id contains 300 brackets and an escaped quote. Code that took that quote for the end of
    // the string, or counted the brackets, would report something other than the missing keys.
    QTest::newRow("brackets inside strings do not nest")
        << QByteArray(R"({"id":")") + QByteArray(300, '[') + QByteArray(R"(\"","displayName":"A","columns":2,"rows":2})")
        << false << QString(R"("keys" is required)");
}

void LayerDefinitionTest::rejects()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, unknownType);
    QFETCH(QString, message);
    try {
        LayerDefinition::fromJsonText(toStd(input));
        QFAIL("reading succeeded");
    } catch (const domain::FormatError &e) {
        // Checks the exception type and not just the text: a row that expects an unknown action
        // type must not end here.
        QVERIFY2(!unknownType, e.what());
        // Compares the beginning only, because syntax errors go on with a line and column that
        // these rows leave out.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
    } catch (const std::invalid_argument &e) {
        QVERIFY2(unknownType, e.what());
        // The full text is compared here, so anything put in front of the message by an outer
        // level would fail the row.
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void LayerDefinitionTest::syntaxErrorsNameLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    // The place is the first character the parser could not take: the "o" of "nope".
    QTest::newRow("bad literal") << QByteArray("{\n  \"id\": nope\n}") << 2 << 10
                                 << QString("invalid JSON: unexpected text at line 2, column 10");
    // The comma stands where a value should begin. Two spaces, four characters for the quoted
    // name, the colon and a space put it at column 9.
    QTest::newRow("missing value") << QByteArray("{\n  \"id\": ,\n}") << 2 << 9
                                   << QString("invalid JSON: unexpected text at line 2, column 9");
    // The place is one past the last character: the second line has four characters, so the end is
    // column 5.
    QTest::newRow("text breaks off") << QByteArray("{\"id\":\n\"a\",") << 2 << 5
                                     << QString("invalid JSON: the text ends early, at line 2, column 5");
    // Two letters in the word take two bytes each. Counted in characters the x is at column 10;
    // counted in bytes it would be at 12.
    QTest::newRow("columns count characters") << QByteArray("[\"Grüße\" x]") << 1 << 10
                                              << QString("invalid JSON: unexpected text at line 1, column 10");
    QTest::newRow("trailing text") << QByteArray("{}\n\n  x") << 3 << 3
                                   << QString("invalid JSON: unexpected text at line 3, column 3");
}

// The parser's own texts ("[json.exception.parse_error.101] …") never reach the user.
void LayerDefinitionTest::syntaxErrorsNameLineAndColumn()
{
    QFETCH(QByteArray, input);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    try {
        LayerDefinition::fromJsonText(toStd(input));
        QFAIL("reading succeeded");
    } catch (const domain::JsonSyntaxError &e) {
        // Converted to int because QCOMPARE needs the same type on both sides.
        QCOMPARE(int(e.line()), line);
        QCOMPARE(int(e.column()), column);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void LayerDefinitionTest::builtLayerWritesCurrentVersion()
{
    // The schema version is left at its default on purpose, as the expected text checks which
    // version a new layer gets.
    LayerDefinition layer;
    layer.id = "custom_1700000000000";
    layer.displayName = "New";
    layer.columns = 4;
    layer.rows = 2;
    // No action, spans or position are given. The expected text shows what stands in for them: a
    // noop action, spans of 1, and no col or row at all.
    layer.keys.push_back(domain::SmartKey::create({.type = domain::LayerWidgetType::toggle, .label = std::string("T")}));
    QCOMPARE(written(layer),
             QByteArray(R"({"schemaVersion":2,"id":"custom_1700000000000","displayName":"New","columns":4,"rows":2,"keys":[)"
                        R"({"type":"toggle","colSpan":1,"rowSpan":1,"label":"T","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null}]})"));

    // The list can hold a null pointer, but it has no JSON form. Writing throws instead of leaving
    // the entry out.
    layer.keys.push_back(nullptr);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, layer.toJson());
}

QTEST_APPLESS_MAIN(LayerDefinitionTest)
#include "layer_definition_test.moc"
