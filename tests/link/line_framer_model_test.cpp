// The line framer's fuzz property, run over fixed cases and many seeded random ones: the
// framer, fed in chunks, yields what the naive reference in fuzz/line_framer_model.h
// yields for the same bytes.
#include "line_framer_model.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zentile;
using namespace zentile::link::model;

namespace {

// Writes the status as a number, then every line as hex in brackets: the lines "a" and "" give
// "[61][]" after the colon. An empty line thus differs from no line, and a failure message can
// show any byte.
QByteArray describe(const Framed &framed)
{
    QByteArray text = QByteArray::number(int(framed.status)) + ':';
    for (const std::string &line : framed.lines)
        text += '[' + QByteArray::fromStdString(line).toHex() + ']';
    return text;
}

} // namespace

class LineFramerModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void referenceAgreesWithKnownCases_data();
    void referenceAgreesWithKnownCases();
    void framerMatchesReference();
};

void LineFramerModelTest::referenceAgreesWithKnownCases_data()
{
    // The reference itself, pinned on cases whose answer is known.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxLine");
    QTest::addColumn<QByteArray>("expected");
    using S = link::LineFramer::Status;
    // Expected results pass through describe() as well, so both sides of the comparison have the
    // same form.
    const auto framed = [](S status, std::vector<std::string> lines) { return describe(Framed{std::move(lines), status}); };
    // CR ends "a", CR LF together end "b" and LF ends "c"; the CR after that LF ends an empty
    // line, and "d" counts because the input ends there.
    QTest::newRow("terminators") << QByteArray("a\rb\r\nc\n\rd") << 16 << framed(S::Ok, {"a", "b", "c", "", "d"});
    QTest::newRow("overlong E0 fails at its second byte") << QByteArray("ok\n\xE0\x80\x80") << 16 << framed(S::InvalidUtf8, {"ok"});
    // With a limit of 3, the E0 is the third byte and still fits. The 80 after it is both a fourth
    // byte and an invalid one, and the invalid byte is what gets reported.
    QTest::newRow("the UTF-8 error comes before the length") << QByteArray("ab\xE0\x80") << 3 << framed(S::InvalidUtf8, {});
    // Here the "d" already passes the limit of 3, before the bad sequence is reached.
    QTest::newRow("the length comes before the UTF-8 error") << QByteArray("abcd\xE0\x80") << 3 << framed(S::LineTooLong, {});
    QTest::newRow("cut inside a sequence") << QByteArray("x\n\xF0\x9F\x98") << 16 << framed(S::InvalidUtf8, {"x"});
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 16 << framed(S::InvalidUtf8, {});
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF\n") << 16 << framed(S::Ok, {"\xF4\x8F\xBF\xBF"});
    QTest::newRow("above it") << QByteArray("\xF4\x90\x80\x80") << 16 << framed(S::InvalidUtf8, {});
}

void LineFramerModelTest::referenceAgreesWithKnownCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxLine);
    QFETCH(QByteArray, expected);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(describe(referenceFrame(view, size_t(maxLine))), expected);
    // The real framer gets the same bytes with cuts 1, 2 and 3, so both implementations are held
    // to the known answer.
    const std::optional<Framed> framed = framerFrame(view, {1, 2, 3}, size_t(maxLine));
    QVERIFY(framed);
    QCOMPARE(describe(*framed), expected);
}

void LineFramerModelTest::framerMatchesReference()
{
    // Bytes drawn mostly from the ones that matter: terminators, lead and continuation
    // bytes of every kind, and a little plain text.
    static const unsigned char kAlphabet[] = {'\n', '\r', 'a', 'b', '{', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                              0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // The fixed seed gives the same inputs on every run, so a failing round comes back when the
    // test is repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 20000; ++round) {
        // bounded(40) yields 0 to 39, so an input has 2 to 41 bytes and the two assignments below
        // stay in range.
        std::vector<std::uint8_t> input(size_t(2 + random.bounded(40)));
        // The first two bytes may take any value; the rest come from the alphabet above.
        input[0] = std::uint8_t(random.bounded(256));
        input[1] = std::uint8_t(random.bounded(256));
        for (size_t i = 2; i < input.size(); ++i)
            input[i] = kAlphabet[random.bounded(int(sizeof kAlphabet))];
        // The bytes, the cuts and the line limit all come out of this one buffer, so the hex
        // printed on a failure is enough to rebuild the case.
        const Case c = caseFrom(input.data(), input.size());
        const std::optional<Framed> framed = framerFrame(c.bytes, c.cuts, c.maxLineBytes);
        const QByteArray hex = QByteArray(reinterpret_cast<const char *>(input.data()), qsizetype(input.size())).toHex();
        QVERIFY2(framed, hex.constData());
        QVERIFY2(describe(*framed) == describe(referenceFrame(c.bytes, c.maxLineBytes)), hex.constData());
    }
}

QTEST_GUILESS_MAIN(LineFramerModelTest)
#include "line_framer_model_test.moc"
