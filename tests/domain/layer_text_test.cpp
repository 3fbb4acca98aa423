// Layer documents read straight from text and written straight to it must agree with the
// tree: the same layer or the same error as parseJson + fromJson, and the same bytes as
// toJson().dump().
#include "domain/format_error.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/layer_scan.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace zentile;
using domain::Json;
using domain::LayerDefinition;

namespace {

std::string toStd(const QByteArray &bytes)
{
    // Keeps the length of the bytes, so a zero byte in a document reaches the reader instead of
    // ending the text.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// What reading gave: the written layer, or the kind and text of the exception.
template<typename Read>
QString outcome(Read read)
{
    // The kind of exception is part of the result, so two readers that give the same message
    // through different types do not compare as equal. Other exception types are not caught and
    // fail the test.
    try {
        // The layer is compared by its written form, which covers all members that toJson() writes
        // with one string comparison.
        return QStringLiteral("layer ") + QString::fromStdString(read().toJson().dump());
    } catch (const domain::FormatError &e) {
        return QStringLiteral("FormatError ") + QString::fromUtf8(e.what());
    } catch (const std::invalid_argument &e) {
        return QStringLiteral("invalid_argument ") + QString::fromUtf8(e.what());
    }
}

QString treeOutcome(const std::string &text)
{
    // The reference for the tests below: what the other readers give is compared with this, so
    // they need no expected text of their own.
    return outcome([&] { return LayerDefinition::fromJson(domain::parseJson(text)); });
}

// Whether the tree-free reader takes the text by itself (without the tree readers).
bool readsWithoutTree(const std::string &text, LayerDefinition &layer)
{
    // Calls the scanner directly, because fromJsonText gives the same result whichever way it was
    // read. The tests look at `layer` only when this returns true.
    return domain::scan::readDocument(text, [&](domain::scan::Value &root) { return domain::scan::layer(root, 1, layer); });
}

// Makes a full 8 x 8 layer whose size is set by the arguments: the 32 even widgets hold macros of
// `macroSteps` steps, the 32 odd ones hold text blocks of at least `textBytes` bytes.
QByteArray bigLayer(int macroSteps, int textBytes)
{
    LayerDefinition layer;
    layer.id = "big";
    // Quotes and a multi-byte character, so that the name needs escapes as well as plain UTF-8.
    layer.displayName = "Big \"one\" ✓";
    layer.columns = 8;
    layer.rows = 8;
    for (int i = 0; i < 64; ++i) {
        domain::SmartKey::Fields fields{.label = "Key " + std::to_string(i), .subLabel = std::string("sub\t") + char('a' + i % 26)};
        if (i % 2 == 0) {
            std::vector<domain::MacroStep> steps;
            for (int s = 0; s < macroSteps; ++s)
                steps.emplace_back(domain::HidReport(s % 4, {4 + s % 26}), 40 + s % 3);
            fields.action = std::make_shared<const domain::MacroAction>(std::move(steps));
        } else {
            std::string text;
            // Whole phrases are added until the length is reached, so the text can run a little
            // past `textBytes` but is not cut inside a character.
            while (int(text.size()) < textBytes)
                text += "Grüße, \"world\"\n\tline \\ ";
            fields.action = std::make_shared<const domain::TextBlockAction>(text);
        }
        // Does not fit in a signed 32-bit integer, so the color has to pass through the readers
        // and writers as a wider number.
        fields.backgroundColorValue = 0xFF202030 + i;
        // Column and row cover each cell once: widget 0 is at 0,0, widget 10 at 2,1 and widget 63
        // at 7,7.
        fields.col = i % 8;
        fields.row = i / 8;
        if (i % 5 == 0)
            fields.params = std::make_shared<const Json>(Json::parse(R"({"gain":1.25,"up":82,"neg":-3,"nested":{"a":[1,2.5e-3,null,true]}})"));
        layer.keys.push_back(domain::SmartKey::create(std::move(fields)));
    }
    // Written through the tree, so the text that the readers are tested with does not come from
    // the direct writer.
    return QByteArray::fromStdString(layer.toJson().dump());
}

} // namespace

class LayerTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLikeTheTree_data();
    void readsLikeTheTree();
    void readsTheFixtures();
    void writesLikeTheTree_data();
    void writesLikeTheTree();
    void writerFailsLikeTheTree();
};

void LayerTextTest::readsLikeTheTree_data()
{
    QTest::addColumn<QByteArray>("input");
    // Whether the tree-free reader takes it by itself; otherwise the tree readers answer.
    QTest::addColumn<bool>("withoutTree");

    // Ends with a comma: a row adds "keys" and whatever else it needs, and closes the object
    // itself unless it uses withKeys.
    const QByteArray head = R"({"id":"a","displayName":"A","columns":2,"rows":2,)";
    const auto withKeys = [&](const QByteArray &keys) { return head + R"("keys":[)" + keys + "]}"; };

    // The version comes last and the action has its keyCode before its type, so a reader must hold
    // on to values whose meaning is not yet known.
    QTest::newRow("every field, out of order")
        << QByteArray(R"({"keys":[{"params":{"z":1,"a":{"y":[1,-2,3.5,"x",false,null]}},"row":1,"col":0,"icon":57677,)"
                      R"("labelColorValue":4294967295,"backgroundColorValue":4281545523,"action":{"modifiers":2,"keyCode":6,"type":"keystroke"},)"
                      R"("subLabel":"Ctrl+C","label":"Copy","rowSpan":2,"colSpan":1,"type":"slider"}],)"
                      R"("rows":3,"columns":4,"displayName":"Editing","id":"custom_1","schemaVersion":2})")
        << true;
    // Includes an empty macro step, a null keyCode, unknown members with nested values, and a
    // character written as a surrogate pair.
    QTest::newRow("all action kinds")
        << withKeys(R"({"label":"t","action":{"type":"text","text":"héllo ✓\n\"q\" \\ \u0001 \ud83d\ude00"}},)"
                    R"({"label":"m","action":{"steps":[{"keyCode":4,"modifiers":2,"delayAfterMs":10},{},{"keyCode":null,"x":[[]]}],"type":"macro"}},)"
                    R"({"label":"c","action":{"type":"consumer","usageId":226}},{"label":"n","action":{"type":"noop","extra":{"k":[1]}}})")
        << true;
    // The widget has colSpan null next to flex 3, so both readers must settle on the same span.
    QTest::newRow("nulls stand for absent")
        << QByteArray(R"({"schemaVersion":null,"id":"a","displayName":"A","columns":1,"rows":1,"keys":[)"
                      R"({"type":null,"label":"x","subLabel":null,"action":{"type":"noop"},"icon":null,"col":null,"colSpan":null,"flex":3,"params":null}]})")
        << true;
    QTest::newRow("unknown widget type reads as key") << withKeys(R"({"type":"gauge","label":"x","action":{"type":"noop"}})") << true;
    QTest::newRow("colSpan wins over flex") << withKeys(R"({"flex":3,"colSpan":2,"label":"x","action":{"type":"noop"}})") << true;
    // The second columns stands after the keys, so a value already read must still be replaceable
    // at the end of the document.
    QTest::newRow("key given twice: last value") << QByteArray(R"({"id":"a","id":"b","displayName":"A","columns":2,"rows":2,"keys":[],"columns":5})")
                                                 << true;
    // The written params must be {"a":{"c":3},"b":2}: the new value in the old place. Removing and
    // adding the member again would move it behind b.
    QTest::newRow("params key given twice keeps its first place")
        << withKeys(R"({"label":"x","action":{"type":"noop"},"params":{"a":1,"b":2,"a":{"c":3}}})") << true;
    // The names are "id" and "displayName" once their escapes are decoded, so comparing raw bytes
    // would miss them.
    QTest::newRow("escaped keys") << QByteArray(R"({"\u0069d":"a","display\u004eame":"A","columns":2,"rows":2,"keys":[]})") << true;
    // The largest unsigned and the lowest signed 64-bit integers must both stay integers. 1e-400
    // is too small for a double and is still accepted, unlike 1e999 further down.
    QTest::newRow("integer kinds in params")
        << withKeys(R"({"label":"x","action":{"type":"noop"},"params":{"u":18446744073709551615,"i":-9223372036854775808,"z":-0,"r":1E2,"s":1e-400,"f":0.1}})")
        << true;
    QTest::newRow("empty params") << withKeys(R"({"label":"x","action":{"type":"noop"},"params":{}})") << true;
    QTest::newRow("white space everywhere") << QByteArray(" \t\r\n{ \"id\" : \"a\" , \"displayName\":\"A\",\"columns\":2,\"rows\":2,\"keys\":[ ] } \n") << true;
    QTest::newRow("grid limits") << QByteArray(R"({"id":"a","displayName":"A","columns":9223372036854775807,"rows":-9223372036854775808,"keys":[]})") << true;
    // Exactly at the limit: the document, the keys list, the widget and params make 4 levels, and
    // 252 lists bring it to 256.
    QTest::newRow("deep but within the limit")
        << withKeys(R"({"label":"x","action":{"type":"noop"},"params":{"d":)" + QByteArray(252, '[') + QByteArray(252, ']') + "}}") << true;
    QTest::newRow("8 x 8 with 32-step macros") << bigLayer(32, 64) << true;
    // Wraps steps in one macro widget, so the rows below differ in the step text alone.
    const auto withSteps = [&](const QByteArray &steps) {
        return withKeys(R"({"label":"m","action":{"type":"macro","steps":[)" + steps + "]}}");
    };
    // A number of 18 digits fits in int64 whatever the digits are, but one of 19 may not:
    // 9223372036854775807 fits and the next integer does not.
    QTest::newRow("macro steps as written, at their limits")
        << withSteps(R"({"keyCode":-0,"modifiers":999999999999999999,"delayAfterMs":-999999999999999999},)"
                     R"({"keyCode":9223372036854775807,"modifiers":-9223372036854775808,"delayAfterMs":0})")
        << true;
    // Each of the unusual steps departs from the compact three-member form in one way, such as a
    // space, another order or an additional member. An ordinary step sits among them, so reading
    // must recover after a near miss.
    QTest::newRow("macro steps near the written form")
        << withSteps(R"({"keyCode": 4,"modifiers":0,"delayAfterMs":1},{"modifiers":0,"keyCode":4,"delayAfterMs":1},)"
                     R"({"keyCode":4,"modifiers":0,"delayAfterMs":1,"x":2},{"keyCode":5,"modifiers":0,"delayAfterMs":1},)"
                     R"({"keyCode":4,"modifiers":0,"delayAfterMs":1 },{"keyCode":4,"modifiers":0})")
        << true;

    // Left to the tree readers: the reader returns false, the result is theirs.
    QTest::newRow("wrong type, then right type") << QByteArray(R"({"id":1,"id":"a","displayName":"A","columns":2,"rows":2,"keys":[]})") << false;
    // A noop has no use for keyCode, but the tree-free reader declines a mistyped one all the same
    // and leaves the decision to the tree.
    QTest::newRow("member of another kind mistyped") << withKeys(R"({"label":"x","action":{"type":"noop","keyCode":"x"}})") << false;
    // The tree holds an integer of this size as a double. The tree-free reader does not take it
    // and lets the tree convert it.
    QTest::newRow("integer beyond 64 bits in params")
        << withKeys(R"({"label":"x","action":{"type":"noop"},"params":{"big":123456789012345678901234567890}})") << false;

    // Errors: each must be the tree readers' own.
    QTest::newRow("newer schema") << QByteArray(R"({"keys":5,"id":null,"schemaVersion":17})") << false;
    QTest::newRow("id absent") << QByteArray(R"({"displayName":"A","columns":1,"rows":1,"keys":[]})") << false;
    QTest::newRow("id null") << QByteArray(R"({"id":null,"displayName":"A","columns":1,"rows":1,"keys":[]})") << false;
    // A whole number written with a decimal point is a real in JSON and is not accepted as a grid
    // size.
    QTest::newRow("columns a real") << QByteArray(R"({"id":"a","displayName":"A","columns":2.0,"rows":1,"keys":[]})") << false;
    // One more than the largest int64. It must be reported and not wrap round to a negative row
    // count, which the grid limits would then turn into 1.
    QTest::newRow("rows beyond int64") << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":9223372036854775808,"keys":[]})") << false;
    QTest::newRow("keys not a list") << QByteArray(R"({"id":"a","displayName":"A","columns":2,"rows":2,"keys":{}})") << false;
    QTest::newRow("widget not an object") << withKeys(R"({"label":"x","action":{"type":"noop"}},7)") << false;
    QTest::newRow("label missing") << withKeys(R"({"action":{"type":"noop"}})") << false;
    QTest::newRow("action null") << withKeys(R"({"label":"x","action":null})") << false;
    QTest::newRow("action not an object") << withKeys(R"({"label":"x","action":[]})") << false;
    QTest::newRow("action type missing") << withKeys(R"({"label":"x","action":{"keyCode":4}})") << false;
    QTest::newRow("keystroke without keyCode") << withKeys(R"({"label":"x","action":{"type":"keystroke"}})") << false;
    QTest::newRow("macro step not an object") << withKeys(R"({"label":"x","action":{"type":"macro","steps":[{},3]}})") << false;
    QTest::newRow("macro step real") << withKeys(R"({"label":"x","action":{"type":"macro","steps":[{"keyCode":1.5}]}})") << false;
    // JSON allows no leading zero, so a quick digit loop that read 04 as 4 would accept what the
    // tree refuses.
    QTest::newRow("written-form macro step with a leading zero")
        << withSteps(R"({"keyCode":04,"modifiers":0,"delayAfterMs":1})") << false;
    QTest::newRow("written-form macro step with a real") << withSteps(R"({"keyCode":4,"modifiers":0,"delayAfterMs":1e2})") << false;
    QTest::newRow("written-form macro step beyond int64")
        << withSteps(R"({"keyCode":9223372036854775808,"modifiers":0,"delayAfterMs":1})") << false;
    // The text stops in the middle of a number, where a reader that looks for the next character
    // must first check for the end.
    QTest::newRow("text ends inside a written-form macro step")
        << head + R"("keys":[{"label":"m","action":{"type":"macro","steps":[{"keyCode":4,"modifiers":0,"delayAfterMs":12)" << false;
    QTest::newRow("unknown action type") << withKeys(R"({"label":"x","action":{"type":"NOOP"}})") << false;
    QTest::newRow("params not an object") << withKeys(R"({"label":"x","action":{"type":"noop"},"params":[1]})") << false;
    QTest::newRow("document not an object") << QByteArray("[1,2]") << false;
    QTest::newRow("empty text") << QByteArray("") << false;
    QTest::newRow("cut short") << QByteArray(R"({"id":)") << false;
    // The layer itself is complete, so this fails only if the reader also checks what follows the
    // closing brace.
    QTest::newRow("trailing text") << head + R"("keys":[]} x)" << false;
    QTest::newRow("second document") << head + R"("keys":[]}{})" << false;
    QTest::newRow("trailing comma") << head + R"("keys":[],})" << false;
    QTest::newRow("comma in a list") << withKeys(R"({"label":"x","action":{"type":"noop"}},)") << false;
    QTest::newRow("missing colon") << QByteArray(R"({"id" "a"})") << false;
    // The value of an unknown member is dropped, but it must still be valid JSON. Skipping ahead
    // to the next comma would accept this.
    QTest::newRow("broken literal in an unknown key") << head + R"("keys":[],"x":[tru])" << false;
    QTest::newRow("literal with a tail") << head + R"("keys":[],"x":nullx})" << false;
    QTest::newRow("leading zero") << head + R"("keys":[],"x":01})" << false;
    QTest::newRow("number beyond a double") << head + R"("keys":[],"x":1e999})" << false;
    // The second half of a surrogate pair without its first half stands for no character.
    QTest::newRow("lone surrogate") << head + R"("keys":[],"x":"\udc00"})" << false;
    QTest::newRow("bad escape") << head + R"("keys":[],"x":"\q"})" << false;
    QTest::newRow("control character in a string") << head + "\"keys\":[],\"x\":\"a\x01\"}" << false;
    QTest::newRow("invalid UTF-8") << head + "\"keys\":[],\"x\":\"\xff\"}" << false;
    // One level too many: the 256 lists are inside the document object, which makes 257.
    QTest::newRow("nesting beyond the limit")
        << head + R"("keys":[],"x":)" + QByteArray(256, '[') + QByteArray(256, ']') + "}" << false;
    // The brackets are harmless text here. The document is declined because it has no keys, and
    // the tree then gives the message for that.
    QTest::newRow("brackets inside strings do not nest")
        << QByteArray(R"({"id":")") + QByteArray(300, '[') + QByteArray(R"(\"","displayName":"A","columns":2,"rows":2})") << false;
}

void LayerTextTest::readsLikeTheTree()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, withoutTree);
    const std::string text = toStd(input);

    // Made anew for each row, so nothing left from another document can help the comparison.
    LayerDefinition layer;
    // Checks the path and not just the result. Without it, a reader that declined everything would
    // still pass, since the tree would answer for it.
    QCOMPARE(readsWithoutTree(text, layer), withoutTree);
    const QString expected = treeOutcome(text);
    if (withoutTree)
        QCOMPARE(QStringLiteral("layer ") + QString::fromStdString(layer.toJson().dump()), expected);
    // The public entry point must agree in both cases, whether the tree-free reader took the text
    // or handed it over.
    QCOMPARE(outcome([&] { return LayerDefinition::fromJsonText(text); }), expected);
}

// The fuzzer's seed documents: the tree-free reader gives the tree's layer or error.
void LayerTextTest::readsTheFixtures()
{
    // The folder comes from a macro set by the build.
    const QDir corpus(QStringLiteral(ZENTILE_LAYER_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files);
    // With a wrong or empty folder the loop would check nothing and the test would pass.
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string text = toStd(file.readAll());
        const QString expected = treeOutcome(text);
        LayerDefinition layer;
        // Stricter than the table test: there a valid document may be left to the tree, but here
        // the tree-free reader may decline only what the tree refuses as well.
        if (readsWithoutTree(text, layer))
            QCOMPARE(QStringLiteral("layer ") + QString::fromStdString(layer.toJson().dump()), expected);
        else
            QVERIFY2(!expected.startsWith(QStringLiteral("layer ")), qPrintable(name));
        QCOMPARE(outcome([&] { return LayerDefinition::fromJsonText(text); }), expected);
    }
}

void LayerTextTest::writesLikeTheTree_data()
{
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("empty layer") << QByteArray(R"({"schemaVersion":0,"id":"","displayName":"","columns":1,"rows":1,"keys":[]})");
    // Holds extreme numbers, empty text, an empty macro and a step without members. The last
    // widget has a row but no col, so the two must be written independently of each other.
    QTest::newRow("every widget field and action kind")
        << QByteArray(R"({"id":"x","displayName":"Näme ✓","columns":8,"rows":8,"keys":[)"
                      R"({"type":"slider","colSpan":-1,"rowSpan":9223372036854775807,"label":"a","subLabel":"s","action":{"type":"keystroke","keyCode":-9223372036854775808,"modifiers":255},)"
                      R"("backgroundColorValue":0,"labelColorValue":4294967295,"icon":57677,"col":3,"row":0,"params":{"gain":1.5,"r":0.1,"e":1e300,"n":-0.0,"u":18446744073709551615,"i":-5,"s":"t\u0007","o":{"z":[]}}},)"
                      R"({"label":"b","action":{"type":"text","text":""}},{"label":"c","action":{"type":"macro","steps":[]}},)"
                      R"({"label":"d","action":{"type":"macro","steps":[{},{"keyCode":5,"modifiers":2,"delayAfterMs":0}]}},)"
                      R"({"label":"e","action":{"type":"consumer","usageId":205}},{"label":"f","action":{"type":"noop"},"row":2}]})");
    // Every ASCII control character, the quote, the backslash, DEL and multi-byte UTF-8.
    QByteArray allBytes;
    for (int c = 1; c < 0x80; ++c)
        allBytes += R"(\u00)" + QByteArray::number(c, 16).rightJustified(2, '0');
    QTest::newRow("escapes") << QByteArray(R"({"id":"\u0000)") + allBytes + R"(","displayName":"é€😀\"\\/","columns":1,"rows":1,"keys":[)"
                                    R"({"label":"\b\f\n\r\t","subLabel":")" + allBytes + R"(","action":{"type":"text","text":"x\u001fy\u007fz"}}]})";
    QTest::newRow("8 x 8 with 32-step macros") << bigLayer(32, 64);
    // The 32 text widgets alone come to at least 640000 bytes, which is well past the size from
    // which the test expects several pieces.
    QTest::newRow("large texts and macros") << bigLayer(400, 20000);
}

void LayerTextTest::writesLikeTheTree()
{
    QFETCH(QByteArray, document);
    // Read through the tree, so a fault in the tree-free reader cannot disturb the test of the
    // writer.
    const LayerDefinition layer = LayerDefinition::fromJson(Json::parse(toStd(document)));
    const std::string expected = layer.toJson().dump();
    QCOMPARE(layer.toJsonText(), expected);

    // Starts with content, because appending must leave what is already in the string alone.
    std::string appended = "prefix";
    layer.appendJsonText(appended);
    QCOMPARE(appended, "prefix" + expected);

    // In pieces: together the same text; a large document in several, none of them empty.
    std::string joined;
    std::vector<std::size_t> pieces;
    // Each piece is copied within the call, so the test does not depend on how long the view stays
    // valid.
    layer.writeJsonText([&](std::string_view piece) {
        joined += piece;
        pieces.push_back(piece.size());
    });
    QCOMPARE(joined, expected);
    QVERIFY(std::find(pieces.begin(), pieces.end(), std::size_t(0)) == pieces.end());
    // Under 32 KiB there must be one piece and above 64 KiB more than one. Between the two sizes
    // the number is left open.
    if (expected.size() < 32 * 1024)
        QCOMPARE(pieces.size(), std::size_t(1));
    if (expected.size() > 64 * 1024)
        QVERIFY(pieces.size() > 1);
}

void LayerTextTest::writerFailsLikeTheTree()
{
    // Gives a text whether or not the call throws. Two calls that both succeed would compare as
    // equal, so the loop also checks that the expected text mentions UTF-8.
    const auto message = [](const auto &write) -> std::string {
        try {
            write();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "no exception";
    };

    // Text that is no UTF-8, in any string of the document, including the parameters.
    for (const char *bad : {"a\xff", "\xc3", "ok\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        // The four strings are a byte that UTF-8 does not use, a first byte without its second, an
        // encoded surrogate, and a code point beyond U+10FFFF.
        LayerDefinition layer;
        layer.id = "x";
        // A good widget goes first, so the writer has already produced text when it meets the bad
        // one.
        layer.keys.push_back(domain::SmartKey::create({.label = "fine"}));
        layer.keys.push_back(domain::SmartKey::create({.label = bad}));
        const std::string expected = message([&] { return layer.toJson().dump(); });
        QVERIFY(expected.find("UTF-8") != std::string::npos);
        std::string out = "kept";
        QCOMPARE(message([&] { layer.appendJsonText(out); }), expected);
        // A failed append must leave the string as it was, without the part written before the
        // error.
        QCOMPARE(out, std::string("kept"));
        QCOMPARE(message([&] { layer.writeJsonText([](std::string_view) {}); }), expected);

        // Replaces the bad label with bad text inside params, which is free-form JSON and not one
        // of the widget's own strings.
        layer.keys.back() = domain::SmartKey::create(
            {.label = "p", .params = std::make_shared<const Json>(Json::object({{"s", std::string(bad)}}))});
        QCOMPARE(message([&] { return layer.toJsonText(); }), message([&] { return layer.toJson().dump(); }));
    }

    // A null key is reported before any text is looked at.
    LayerDefinition layer;
    layer.id = "x";
    // This label is bad too and stands before the null entry. A writer that checked widgets one by
    // one would report the UTF-8 error first.
    layer.keys.push_back(domain::SmartKey::create({.label = "\xff"}));
    layer.keys.push_back(nullptr);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, layer.toJsonText());
    QCOMPARE(message([&] { return layer.toJsonText(); }), message([&] { return layer.toJson().dump(); }));
    // Counts what reaches the receiver. It must stay 0: the null has to be found before the first
    // piece goes out, as a piece handed over cannot be taken back.
    std::size_t written = 0;
    QCOMPARE(message([&] { layer.writeJsonText([&](std::string_view piece) { written += piece.size(); }); }),
             message([&] { return layer.toJson().dump(); }));
    QCOMPARE(written, std::size_t(0));
}

QTEST_APPLESS_MAIN(LayerTextTest)
#include "layer_text_test.moc"
