/*
 * Checks how smart key actions are read from JSON, held in memory and written back. Text goes
 * through Json::parse into SmartKeyAction::fromJson, and the result is judged by its serialized
 * text, by the getters of its concrete class or by the exception that came out. Slots ending in
 * _data fill a table, and Qt Test then runs the slot of the same name once per row. A few cases
 * skip reading and build MacroAction or HidReport directly, because a document step cannot express
 * several usages or none.
 */
#include "domain/actions/smart_key_action.h"
#include "domain/format_error.h"

#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace zentile;
using domain::Json;

namespace {

// The size is passed explicitly, so the bytes are copied as they are, including UTF-8 sequences
// and any embedded zero byte that would end a plain C string.
std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Parses and converts in one go, so an exception from either stage leaves the calling slot. It
// suits inputs that are expected to read; rejects() keeps the two stages apart.
domain::SmartKeyActionPtr readAction(const QByteArray &text)
{
    return domain::SmartKeyAction::fromJson(Json::parse(toStd(text)));
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// _data slot must keep the exact name of its partner plus the suffix, or its rows are never used.
class SmartKeyActionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void readsFields();
    void noopIsOneSharedInstance();
    void macroWritesFirstUsageOnly();
    void reportKeepsItsUsages_data();
    void reportKeepsItsUsages();
    void rejects_data();
    void rejects();
};

// The written column is compared byte for byte, so it also pins the member order, the filled-in
// defaults and the compact form without spaces.
void SmartKeyActionTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("keystroke without modifiers gets 0")
        << QByteArray(R"({"type":"keystroke","keyCode":4})")
        << QByteArray(R"({"type":"keystroke","keyCode":4,"modifiers":0})");
    QTest::newRow("keystroke keys reordered, extras dropped")
        << QByteArray(R"({"modifiers":3,"extra":true,"keyCode":40,"type":"keystroke"})")
        << QByteArray(R"({"type":"keystroke","keyCode":40,"modifiers":3})");
    QTest::newRow("keystroke null modifiers takes the default")
        << QByteArray(R"({"type":"keystroke","keyCode":5,"modifiers":null})")
        << QByteArray(R"({"type":"keystroke","keyCode":5,"modifiers":0})");
    // These are the limits of int64_t. A detour through double would show here:
    // 9223372036854775807 has no exact double and would round up to 9223372036854775808.
    QTest::newRow("integers beyond 32 bits kept")
        << QByteArray(R"({"type":"keystroke","keyCode":9223372036854775807,"modifiers":-9223372036854775808})")
        << QByteArray(R"({"type":"keystroke","keyCode":9223372036854775807,"modifiers":-9223372036854775808})");
    QTest::newRow("text") << QByteArray(R"({"text":"héllo \"x\"","type":"text"})")
                          << QByteArray(R"({"type":"text","text":"héllo \"x\""})");
    // An empty step is valid: both keyCode and modifiers fall back to 0, but the delay falls back
    // to 40.
    QTest::newRow("macro step with defaults")
        << QByteArray(R"({"type":"macro","steps":[{}]})")
        << QByteArray(R"({"type":"macro","steps":[{"keyCode":0,"modifiers":0,"delayAfterMs":40}]})");
    // Defaults apply per step. The first keeps its own delay of 5, while the second gets modifiers
    // 0 for the missing member and delay 40 for the null one.
    QTest::newRow("macro steps in order, keys reordered")
        << QByteArray(R"({"type":"macro","steps":[{"delayAfterMs":5,"modifiers":2,"keyCode":4},{"keyCode":5,"delayAfterMs":null}]})")
        << QByteArray(R"({"type":"macro","steps":[{"keyCode":4,"modifiers":2,"delayAfterMs":5},{"keyCode":5,"modifiers":0,"delayAfterMs":40}]})");
    QTest::newRow("macro without steps") << QByteArray(R"({"type":"macro","steps":[]})")
                                         << QByteArray(R"({"type":"macro","steps":[]})");
    QTest::newRow("consumer unchanged") << QByteArray(R"({"type":"consumer","usageId":205})")
                                        << QByteArray(R"({"type":"consumer","usageId":205})");
    QTest::newRow("noop drops extras") << QByteArray(R"({"type":"noop","extra":1})") << QByteArray(R"({"type":"noop"})");
}

void SmartKeyActionTest::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    const auto action = readAction(input);
    // QVERIFY leaves the slot on failure, so toJson() is not reached through a null pointer.
    QVERIFY(action);
    QCOMPARE(QByteArray::fromStdString(action->toJson().dump()), written);
    // What was written reads back to the same text.
    QCOMPARE(QByteArray::fromStdString(readAction(written)->toJson().dump()), written);
}

void SmartKeyActionTest::readsFields()
{
    // The cast gives null for any other kind of action, so the check after it proves the concrete
    // class and also guards the getters.
    const auto keystroke = std::dynamic_pointer_cast<const domain::KeystrokeAction>(
        readAction(R"({"type":"keystroke","keyCode":4,"modifiers":6})"));
    QVERIFY(keystroke);
    QCOMPARE(keystroke->keyCode(), int64_t{4});
    QCOMPARE(keystroke->modifiers(), int64_t{6});

    const auto text = std::dynamic_pointer_cast<const domain::TextBlockAction>(readAction(R"({"type":"text","text":"hi"})"));
    QVERIFY(text);
    QCOMPARE(text->text(), std::string("hi"));

    // The first step leaves its delay out and gets 40. The second gives an explicit 0, which must
    // stay 0 and not be taken for a missing value.
    const auto macro = std::dynamic_pointer_cast<const domain::MacroAction>(
        readAction(R"({"type":"macro","steps":[{"keyCode":0},{"keyCode":7,"modifiers":1,"delayAfterMs":0}]})"));
    QVERIFY(macro);
    // The size is checked before indexing, since a failed QCOMPARE returns and the accesses below
    // rely on two steps being there.
    QCOMPARE(macro->steps().size(), std::size_t{2});
    // A step read from a document holds exactly one usage, also when it is 0.
    QVERIFY(std::ranges::equal(macro->steps()[0].report().usages(), std::vector<int64_t>{0}));
    QCOMPARE(macro->steps()[0].delayAfterMs(), int64_t{40});
    QVERIFY(std::ranges::equal(macro->steps()[1].report().usages(), std::vector<int64_t>{7}));
    QCOMPARE(macro->steps()[1].report().modifiers(), int64_t{1});
    QCOMPARE(macro->steps()[1].delayAfterMs(), int64_t{0});

    const auto consumer = std::dynamic_pointer_cast<const domain::ConsumerKeyAction>(
        readAction(R"({"type":"consumer","usageId":233})"));
    QVERIFY(consumer);
    QCOMPARE(consumer->usageId(), int64_t{233});
}

void SmartKeyActionTest::noopIsOneSharedInstance()
{
    const auto first = readAction(R"({"type":"noop"})");
    const auto second = readAction(R"({"type":"noop","keyCode":4})");
    // The cast to the base class gives both sides of QCOMPARE the same pointer type, so it is the
    // addresses that are compared, not the contents.
    QCOMPARE(first.get(), static_cast<const domain::SmartKeyAction *>(domain::NoopAction::instance().get()));
    QCOMPARE(second.get(), first.get());
    // Other kinds are new objects every time: identity is the only equality.
    QVERIFY(readAction(R"({"type":"consumer","usageId":1})") != readAction(R"({"type":"consumer","usageId":1})"));
}

// A written step has room for one keyCode, so writing loses information: {4, 5, 6} becomes 4, and
// an empty list becomes 0. Reading that text back would give the usages {4} and {0}, not the
// original lists.
void SmartKeyActionTest::macroWritesFirstUsageOnly()
{
    const domain::MacroAction macro({
        domain::MacroStep(domain::HidReport(2, {4, 5, 6}), 15),
        domain::MacroStep(domain::HidReport(1, {}), 0),
    });
    QCOMPARE(QByteArray::fromStdString(macro.toJson().dump()),
             QByteArray(R"({"type":"macro","steps":[{"keyCode":4,"modifiers":2,"delayAfterMs":15},{"keyCode":0,"modifiers":1,"delayAfterMs":0}]})"));
}

void SmartKeyActionTest::reportKeepsItsUsages_data()
{
    QTest::addColumn<QList<qint64>>("usages");
    QTest::newRow("none") << QList<qint64>{};
    QTest::newRow("one") << QList<qint64>{4};
    QTest::newRow("three") << QList<qint64>{4, 5, 6};
}

void SmartKeyActionTest::reportKeepsItsUsages()
{
    QFETCH(QList<qint64>, usages);
    // qint64 and int64_t may be different types of the same width, so the vector is built element
    // by element from iterators.
    const domain::HidReport report(3, std::vector<int64_t>(usages.begin(), usages.end()));
    const domain::HidReport copy = report; // a copy must not point into the original
    QCOMPARE(QList<qint64>(copy.usages().begin(), copy.usages().end()), usages);
    QCOMPARE(copy.modifiers(), int64_t{3});

    // The usage must be kept whole. Cut to 8 bits, 0x7FFF would come back as 0xFF.
    const domain::HidReport oneKey = domain::HidReport::oneKey(2, 0x7FFF);
    QCOMPARE(QList<qint64>(oneKey.usages().begin(), oneKey.usages().end()), QList<qint64>{0x7FFF});
}

void SmartKeyActionTest::rejects_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("unknownType"); // std::invalid_argument instead of FormatError
    QTest::addColumn<QString>("message");  // exact for unknown types, a part of it otherwise

    QTest::newRow("keyCode required") << QByteArray(R"({"type":"keystroke","modifiers":2})") << false
                                      << QString(R"("keyCode" is required)");
    QTest::newRow("keyCode null") << QByteArray(R"({"type":"keystroke","keyCode":null})") << false
                                  << QString(R"("keyCode" is required)");
    QTest::newRow("fraction where an integer belongs") << QByteArray(R"({"type":"keystroke","keyCode":4.5})") << false
                                                       << QString(R"("keyCode" must be an integer)");
    // The number's form in the text decides, not its value: a decimal point or an exponent makes
    // it a real, so 4.0 and 1e2 are refused although both are whole.
    QTest::newRow("integral real is no integer") << QByteArray(R"({"type":"consumer","usageId":4.0})") << false
                                                 << QString(R"("usageId" must be an integer)");
    QTest::newRow("exponent is no integer") << QByteArray(R"({"type":"consumer","usageId":1e2})") << false
                                            << QString(R"("usageId" must be an integer)");
    // This is 2^64 - 1, which still fits an unsigned 64-bit integer. It therefore gets a range
    // message instead of a type message, and must not wrap to -1.
    QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"type":"consumer","usageId":18446744073709551615})") << false
                                            << QString(R"("usageId" is out of the 64-bit integer range)");
    QTest::newRow("modifiers as text") << QByteArray(R"({"type":"keystroke","keyCode":4,"modifiers":"1"})") << false
                                       << QString(R"("modifiers" must be an integer)");
    QTest::newRow("boolean is no integer") << QByteArray(R"({"type":"keystroke","keyCode":true})") << false
                                           << QString(R"("keyCode" must be an integer)");
    QTest::newRow("text must be a string") << QByteArray(R"({"type":"text","text":5})") << false
                                           << QString(R"("text" must be a string)");
    QTest::newRow("steps required") << QByteArray(R"({"type":"macro"})") << false << QString(R"("steps" is required)");
    QTest::newRow("steps must be a list") << QByteArray(R"({"type":"macro","steps":{}})") << false
                                          << QString(R"("steps" must be a list)");
    // The valid empty step in front shows that the index in the message counts from 0 and names
    // the failing element.
    QTest::newRow("step must be an object") << QByteArray(R"({"type":"macro","steps":[{},3]})") << false
                                            << QString("steps[1] must be an object");
    // A failure inside a step carries the step's position as a prefix, so the message leads to the
    // right element.
    QTest::newRow("step with mistyped delay") << QByteArray(R"({"type":"macro","steps":[{"delayAfterMs":"5"}]})") << false
                                              << QString(R"(steps[0]: "delayAfterMs" must be an integer)");
    QTest::newRow("type absent") << QByteArray(R"({"keyCode":4})") << false << QString(R"("type" is required)");
    QTest::newRow("type null") << QByteArray(R"({"type":null})") << false << QString(R"("type" is required)");
    QTest::newRow("type not text") << QByteArray(R"({"type":1})") << false << QString(R"("type" must be a string)");
    QTest::newRow("not an object") << QByteArray(R"(["keystroke"])") << false << QString("action must be an object");
    // Type names are matched case-sensitively. A string that names no known type is a different
    // failure from a missing or mistyped one, hence the other exception type.
    QTest::newRow("type case differs") << QByteArray(R"({"type":"Keystroke","keyCode":4})") << true
                                       << QString("Unknown action type: Keystroke");
    QTest::newRow("unknown type") << QByteArray(R"({"type":"mouse"})") << true << QString("Unknown action type: mouse");
    QTest::newRow("empty type") << QByteArray(R"({"type":""})") << true << QString("Unknown action type: ");
}

void SmartKeyActionTest::rejects()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, unknownType);
    QFETCH(QString, message);
    // Parsing stays outside the try block, so that a syntax error in a test input cannot pass for
    // a rejection by fromJson.
    const Json json = Json::parse(toStd(input));
    try {
        domain::SmartKeyAction::fromJson(json);
        QFAIL("reading succeeded");
    } catch (const domain::FormatError &e) {
        // The row must have expected this exception type before its message counts. The message is
        // matched as a part, which leaves room for context around it.
        QVERIFY2(!unknownType, e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    } catch (const std::invalid_argument &e) {
        QVERIFY2(unknownType, e.what());
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// No application object is created, as nothing here needs an event loop. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(SmartKeyActionTest)
#include "smart_key_action_test.moc"
