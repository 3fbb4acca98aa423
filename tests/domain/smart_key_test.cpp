/*
 * Checks how a smart key, one widget of a layer, is read from JSON, written back, copied to a new
 * position and built directly from Fields. Most documents pass through readKey() and written(), so
 * expectations are exact JSON text; getters and pointer comparisons cover what text cannot show,
 * such as number types and shared objects. Reading is lenient about unknown widget types and
 * missing optional members, but strict about mistyped ones. Parameters are the exception: they are
 * stored as they came and their types are checked when an accessor asks for them.
 */
#include "domain/format_error.h"
#include "domain/layers/smart_key.h"

#include <QTest>

#include <stdexcept>

using namespace zentile;
using domain::Json;
using domain::LayerWidgetType;

// Lets the enum be stored in a test table column and fetched again. The macro specializes a global
// template, so it must stand outside the namespaces and before the first use of the type in
// addColumn.
Q_DECLARE_METATYPE(domain::LayerWidgetType)

namespace {

// The explicit length copies the bytes unchanged instead of stopping at the first zero byte.
std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

domain::SmartKeyPtr readKey(const QByteArray &text)
{
    return domain::SmartKey::fromJson(Json::parse(toStd(text)));
}

// Gives the compact text with members in the order toJson() wrote them, so comparing it also
// checks that order.
QByteArray written(const domain::SmartKeyPtr &key)
{
    return QByteArray::fromStdString(key->toJson().dump());
}

} // namespace

// The slots run in declaration order, each _data slot feeding the one that shares its name. No
// members are kept between them, so every slot builds its own keys.
class SmartKeyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetTypes_data();
    void widgetTypes();
    void everyTypeRoundTrips();
    void roundTrip_data();
    void roundTrip();
    void readsFields();
    void paramsKeepTheirTypes();
    void rejects_data();
    void rejects();
    void unknownActionTypePassesUnchanged();
    void paramAccessors_data();
    void paramAccessors();
    void withPositionSharesActionAndParams();
    void constructorGuards();
};

// The types as the phone's documents name them: each reads as its type and is written back
// under the same name.
void SmartKeyTest::widgetTypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<LayerWidgetType>("type");
    QTest::newRow("key") << QByteArray("key") << LayerWidgetType::key;
    QTest::newRow("slider") << QByteArray("slider") << LayerWidgetType::slider;
    QTest::newRow("jog dial") << QByteArray("jogDial") << LayerWidgetType::jogDial;
    QTest::newRow("D-pad") << QByteArray("dpad") << LayerWidgetType::dpad;
    QTest::newRow("toggle") << QByteArray("toggle") << LayerWidgetType::toggle;
    QTest::newRow("label") << QByteArray("label") << LayerWidgetType::label;
    QTest::newRow("trackpad") << QByteArray("trackpad") << LayerWidgetType::trackpad;
}

void SmartKeyTest::widgetTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(LayerWidgetType, type);
    // One string serves as both the start of the input and the expected start of the output. That
    // works because the type is the first member written; moving it in toJson() would break this
    // check.
    const QByteArray typeMember = "{\"type\":\"" + name + "\"";
    const auto key = readKey(typeMember + ",\"label\":\"A\",\"action\":{\"type\":\"noop\"}}");
    QCOMPARE(key->type(), type);
    const QByteArray text = written(key);
    QVERIFY2(text.startsWith(typeMember), text.constData());
}

// Every type, also one a document has not shown yet, comes back from its own document as
// itself: no two types share a name.
void SmartKeyTest::everyTypeRoundTrips()
{
    // The loop follows allWidgetTypes(), so a type added to that list is covered without a new
    // row. Since unknown names read as key, a type whose name is written but not recognized on
    // reading would come back as key and fail here.
    for (const LayerWidgetType type : domain::allWidgetTypes()) {
        // A fresh Fields is needed in each pass because create() is given the previous one by
        // move. The action is left at its default.
        domain::SmartKey::Fields fields;
        fields.type = type;
        fields.label = "A";
        const auto key = domain::SmartKey::create(std::move(fields));
        QCOMPARE(domain::SmartKey::fromJson(key->toJson())->type(), type);
    }
}

void SmartKeyTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // Absent values are written in two ways: subLabel, both colours and icon appear as null,
    // whereas col, row and params are left out altogether.
    QTest::newRow("minimal widget: defaults, nulls for the optional four")
        << QByteArray(R"({"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    // The member named unknown is dropped, but up stays before down inside params, so parameters
    // are not sorted. The colour 4294967295 is 2^32 - 1 and would not fit a signed 32-bit integer.
    QTest::newRow("full widget in shuffled order comes back in fixed order")
        << QByteArray(R"({"params":{"up":82,"down":81},"row":1,"col":2,"icon":57677,"labelColorValue":4294967295,"backgroundColorValue":4281545523,"action":{"type":"keystroke","keyCode":6,"modifiers":1},"subLabel":"Ctrl+C","label":"Copy","rowSpan":2,"colSpan":1,"type":"slider","unknown":[1]})")
        << QByteArray(R"({"type":"slider","colSpan":1,"rowSpan":2,"label":"Copy","subLabel":"Ctrl+C","action":{"type":"keystroke","keyCode":6,"modifiers":1},"backgroundColorValue":4281545523,"labelColorValue":4294967295,"icon":57677,"col":2,"row":1,"params":{"up":82,"down":81}})");
    // An unknown widget type is no error, unlike an unknown action type. The fallback is lossy:
    // the key is written back as key and the name knob is gone.
    QTest::newRow("unknown type becomes key")
        << QByteArray(R"({"type":"knob","label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    QTest::newRow("type names are case-sensitive")
        << QByteArray(R"({"type":"Slider","label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    // flex is accepted on reading but not written. The 3 moves to colSpan, so the second pass of
    // roundTrip() no longer depends on flex.
    QTest::newRow("flex alone becomes colSpan")
        << QByteArray(R"({"type":"jogDial","flex":3,"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"jogDial","colSpan":3,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    QTest::newRow("colSpan wins over flex")
        << QByteArray(R"({"flex":3,"colSpan":2,"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":2,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    // Null counts as absent, so the search goes on to flex and finds 4 before the default of 1
    // would apply.
    QTest::newRow("null colSpan falls back to flex")
        << QByteArray(R"({"colSpan":null,"flex":4,"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":4,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    // Reading does no range check, so a rowSpan of 0 and a col of -1 come through. Code that uses
    // these getters cannot assume positive spans or positions inside a grid.
    QTest::newRow("spans and positions not limited on reading")
        << QByteArray(R"({"colSpan":12,"rowSpan":0,"col":-1,"row":9,"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":12,"rowSpan":0,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null,"col":-1,"row":9})");
    // col and row are optional independently of each other; a null row is left out, not written as
    // null.
    QTest::newRow("only col written when only col present")
        << QByteArray(R"({"col":3,"row":null,"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null,"col":3})");
    // An empty params object and an absent one give the same text, so that difference does not
    // survive a round trip.
    QTest::newRow("empty params not written")
        << QByteArray(R"({"params":{},"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"key","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null})");
    // 2.0 must not shrink to 2, and nested lists, nulls and objects pass through without being
    // interpreted.
    QTest::newRow("params kept as they came")
        << QByteArray(R"({"type":"trackpad","params":{"gain":2.0,"stepPx":12,"x":[true,null,"s",{"n":-3}]},"label":"A","action":{"type":"noop"}})")
        << QByteArray(R"({"type":"trackpad","colSpan":1,"rowSpan":1,"label":"A","subLabel":null,"action":{"type":"noop"},"backgroundColorValue":null,"labelColorValue":null,"icon":null,"params":{"gain":2.0,"stepPx":12,"x":[true,null,"s",{"n":-3}]}})");
}

void SmartKeyTest::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QCOMPARE(written(readKey(input)), output);
    // The output must be a fixed point: with defaults and fallbacks already settled, reading it
    // again may change nothing.
    QCOMPARE(written(readKey(output)), output);
}

void SmartKeyTest::readsFields()
{
    // The line breaks are part of the raw string, but they fall between members, where JSON
    // ignores whitespace.
    const auto key = readKey(R"({"type":"dpad","colSpan":2,"rowSpan":3,"label":"L","subLabel":"S",
        "action":{"type":"consumer","usageId":205},"backgroundColorValue":4278190080,"labelColorValue":16777215,
        "icon":59574,"col":1,"row":0})");
    QCOMPARE(key->type(), LayerWidgetType::dpad);
    QCOMPARE(key->colSpan(), int64_t{2});
    QCOMPARE(key->rowSpan(), int64_t{3});
    QCOMPARE(key->label(), std::string("L"));
    QCOMPARE(key->subLabel(), std::optional<std::string>("S"));
    QVERIFY(std::dynamic_pointer_cast<const domain::ConsumerKeyAction>(key->action()));
    QCOMPARE(key->backgroundColorValue(), std::optional<int64_t>(4278190080));
    QCOMPARE(key->labelColorValue(), std::optional<int64_t>(16777215));
    QCOMPARE(key->icon(), std::optional<int64_t>(59574));
    QCOMPARE(key->col(), std::optional<int64_t>(1));
    // Row 0 is a real position. It must come back as an optional holding 0, so testing the value
    // instead of its presence would lose the first row.
    QCOMPARE(key->row(), std::optional<int64_t>(0));
    QVERIFY(key->hasFixedPosition());
    // Without params in the document the pointer still leads to an empty object, so readers need
    // no null check.
    QVERIFY(key->params()->is_object() && key->params()->empty());

    // Null (subLabel, icon) and absent (col) members end up as the same empty optional.
    const auto bare = readKey(R"({"label":"","subLabel":null,"action":{"type":"noop"},"icon":null})");
    QCOMPARE(bare->subLabel(), std::nullopt);
    QCOMPARE(bare->icon(), std::nullopt);
    QCOMPARE(bare->col(), std::nullopt);
    QVERIFY(!bare->hasFixedPosition());
}

void SmartKeyTest::paramsKeepTheirTypes()
{
    const auto key = readKey(R"({"label":"A","action":{"type":"noop"},"params":{"gain":2.0,"detents":24,"big":18446744073709551615}})");
    QVERIFY(key->params()->at("gain").is_number_float());
    QVERIFY(key->params()->at("detents").is_number_integer());
    // 2^64 - 1 is beyond int64_t and would be refused as a usageId, but params does not narrow its
    // numbers, so it is kept exactly.
    QCOMPARE(key->params()->at("big").get<uint64_t>(), UINT64_MAX);
}

void SmartKeyTest::rejects_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("label absent") << QByteArray(R"({"action":{"type":"noop"}})") << QString(R"("label" is required)");
    QTest::newRow("label null") << QByteArray(R"({"label":null,"action":{"type":"noop"}})") << QString(R"("label" is required)");
    QTest::newRow("label not text") << QByteArray(R"({"label":3,"action":{"type":"noop"}})") << QString(R"("label" must be a string)");
    QTest::newRow("subLabel not text") << QByteArray(R"({"label":"A","subLabel":false,"action":{"type":"noop"}})")
                                       << QString(R"("subLabel" must be a string)");
    QTest::newRow("action absent") << QByteArray(R"({"label":"A"})") << QString(R"("action" is required)");
    // An action of the wrong kind is reported without a prefix, while a failure inside a proper
    // action object, as in the next row, gets "action: " in front of the inner message.
    QTest::newRow("action not an object") << QByteArray(R"({"label":"A","action":"noop"})") << QString("action must be an object");
    QTest::newRow("failure inside the action") << QByteArray(R"({"label":"A","action":{"type":"keystroke"}})")
                                               << QString(R"(action: "keyCode" is required)");
    QTest::newRow("colour as text") << QByteArray(R"({"label":"A","action":{"type":"noop"},"backgroundColorValue":"#fff"})")
                                    << QString(R"("backgroundColorValue" must be an integer)");
    QTest::newRow("icon with a fraction") << QByteArray(R"({"label":"A","action":{"type":"noop"},"icon":1.5})")
                                          << QString(R"("icon" must be an integer)");
    QTest::newRow("row mistyped") << QByteArray(R"({"label":"A","action":{"type":"noop"},"row":"1"})")
                                  << QString(R"("row" must be an integer)");
    QTest::newRow("type not text") << QByteArray(R"({"label":"A","action":{"type":"noop"},"type":1})")
                                   << QString(R"("type" must be a string)");
    // colSpan is absent here, so flex is really consulted and its type is checked like that of any
    // other integer member.
    QTest::newRow("flex mistyped") << QByteArray(R"({"label":"A","action":{"type":"noop"},"flex":"2"})")
                                   << QString(R"("flex" must be an integer)");
    QTest::newRow("rowSpan real") << QByteArray(R"({"label":"A","action":{"type":"noop"},"rowSpan":2.0})")
                                  << QString(R"("rowSpan" must be an integer)");
    // Being empty does not excuse the wrong kind: [] is refused although {} is accepted.
    QTest::newRow("params not an object") << QByteArray(R"({"label":"A","action":{"type":"noop"},"params":[]})")
                                          << QString(R"("params" must be an object)");
    QTest::newRow("widget not an object") << QByteArray(R"("A")") << QString("widget must be an object");
}

// The whole message is compared, so each row pins the exact wording and path prefix. An exception
// of an unrelated type is not caught and would fail the test as well.
void SmartKeyTest::rejects()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    const Json json = Json::parse(toStd(input));
    try {
        domain::SmartKey::fromJson(json);
        QFAIL("reading succeeded");
    } catch (const domain::FormatError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void SmartKeyTest::unknownActionTypePassesUnchanged()
{
    const Json json = Json::parse(R"({"label":"A","action":{"type":"swipe"}})");
    // This check is needed besides the block below: if nothing were thrown, that block would
    // finish without reaching a comparison and pass.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, domain::SmartKey::fromJson(json));
    try {
        domain::SmartKey::fromJson(json);
    } catch (const std::invalid_argument &e) {
        // The text carries no "action: " prefix, in contrast to format errors from inside an
        // action, which shows that this exception is passed on unwrapped.
        QCOMPARE(QString::fromUtf8(e.what()), QString("Unknown action type: swipe"));
    }
}

void SmartKeyTest::paramAccessors_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("accessor");
    // Rows with mismatch set hold a 0 here that is not looked at, because paramAccessors() returns
    // before comparing.
    QTest::addColumn<qint64>("expected"); // -1: absent
    QTest::addColumn<bool>("mismatch");

    QTest::newRow("up present") << QByteArray(R"({"up":82})") << "up" << qint64(82) << false;
    QTest::newRow("up absent") << QByteArray(R"({"down":81})") << "up" << qint64(-1) << false;
    QTest::newRow("up null") << QByteArray(R"({"up":null})") << "up" << qint64(-1) << false;
    QTest::newRow("down present") << QByteArray(R"({"down":81})") << "down" << qint64(81) << false;
    QTest::newRow("left present") << QByteArray(R"({"left":80})") << "left" << qint64(80) << false;
    QTest::newRow("right present") << QByteArray(R"({"right":79})") << "right" << qint64(79) << false;
    QTest::newRow("right as text") << QByteArray(R"({"right":"79"})") << "right" << qint64(0) << true;
    QTest::newRow("left as real") << QByteArray(R"({"left":80.5})") << "left" << qint64(0) << true;
    QTest::newRow("modifiers present") << QByteArray(R"({"modifiers":5})") << "modifiers" << qint64(5) << false;
    // modifiers is the one accessor with a default: absent and null both give 0, where the four
    // directions give an empty optional.
    QTest::newRow("modifiers absent is 0") << QByteArray(R"({})") << "modifiers" << qint64(0) << false;
    QTest::newRow("modifiers null is 0") << QByteArray(R"({"modifiers":null})") << "modifiers" << qint64(0) << false;
    QTest::newRow("modifiers as list") << QByteArray(R"({"modifiers":[1]})") << "modifiers" << qint64(0) << true;
}

void SmartKeyTest::paramAccessors()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, accessor);
    QFETCH(qint64, expected);
    QFETCH(bool, mismatch);

    // The fragment is closed by the final brace. Reading must succeed even for rows such as
    // {"right":"79"}, since a mistyped parameter is noticed by its accessor and not by fromJson.
    const auto key = readKey(QByteArray(R"({"label":"A","action":{"type":"noop"},"params":)") + params + "}");
    // The explicit return type brings the accessors to one common type. A name matching none of
    // the four directions falls through to paramModifiers(), so a misspelt direction in the table
    // would test the wrong accessor.
    const auto read = [&]() -> std::optional<int64_t> {
        if (accessor == "up")
            return key->paramUp();
        if (accessor == "down")
            return key->paramDown();
        if (accessor == "left")
            return key->paramLeft();
        if (accessor == "right")
            return key->paramRight();
        return key->paramModifiers();
    };
    if (mismatch) {
        QVERIFY_THROWS_EXCEPTION(domain::FormatError, read());
        return;
    }
    // -1 turns into an empty optional and 82 into one holding 82. Real negative parameters
    // therefore cannot be expressed in this table.
    QCOMPARE(read(), expected < 0 ? std::nullopt : std::optional<int64_t>(expected));
}

void SmartKeyTest::withPositionSharesActionAndParams()
{
    const auto original = readKey(R"({"type":"slider","colSpan":1,"rowSpan":2,"label":"Vol","subLabel":"x",
        "action":{"type":"keystroke","keyCode":4},"icon":5,"params":{"up":82}})");
    // Taken before the move, so that the last comparison can detect any change made to the
    // original.
    const QByteArray before = written(original);

    const auto moved = original->withPosition(2, 1);
    QVERIFY(moved != original);
    QCOMPARE(moved->col(), std::optional<int64_t>(2));
    QCOMPARE(moved->row(), std::optional<int64_t>(1));
    // Equal addresses prove that the new key points to the same action and params instead of to
    // copies with equal contents.
    QCOMPARE(moved->action().get(), original->action().get());
    QCOMPARE(moved->params().get(), original->params().get());
    // Apart from the position, the text matches the original's: col and row slip in between icon
    // and params.
    QCOMPARE(written(moved),
             QByteArray(R"({"type":"slider","colSpan":1,"rowSpan":2,"label":"Vol","subLabel":"x","action":{"type":"keystroke","keyCode":4,"modifiers":0},"backgroundColorValue":null,"labelColorValue":null,"icon":5,"col":2,"row":1,"params":{"up":82}})"));
    // The key it was made from is unchanged.
    QCOMPARE(written(original), before);
    QCOMPARE(original->col(), std::nullopt);
}

void SmartKeyTest::constructorGuards()
{
    // The members not named here keep their defaults, among them the action, which turns out to be
    // the shared noop. An explicit null for params is allowed and replaced by the shared empty
    // object.
    domain::SmartKey::Fields fields{.label = std::string("A"), .params = nullptr};
    const auto key = domain::SmartKey::create(fields);
    QCOMPARE(key->params().get(), domain::SmartKey::emptyParams().get());
    QCOMPARE(key->action().get(), static_cast<const domain::SmartKeyAction *>(domain::NoopAction::instance().get()));

    // Built in code, params of the wrong kind raise std::invalid_argument; the same mistake in a
    // document is reported as a FormatError.
    fields.params = std::make_shared<const Json>(Json::array());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, domain::SmartKey::create(fields));
    // params goes back to null, which is accepted, so the next exception can only come from the
    // action.
    fields.params = nullptr;
    // An action set to null is refused, although one left untouched defaults to noop. Code filling
    // Fields must leave the member alone rather than clear it.
    fields.action = nullptr;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, domain::SmartKey::create(fields));
}

// Runs without an application object. The include below brings in the moc output that the Q_OBJECT
// class above needs to link.
QTEST_APPLESS_MAIN(SmartKeyTest)
#include "smart_key_test.moc"
