/*
 * Feeds chunks of bytes to the line framer and checks the lines it hands out and the status it
 * ends with. A row gives the chunks, whether the stream ends after them, and the line limit.
 * frames() feeds until a status other than Ok comes back, and calls finish() if the row ends the
 * stream and nothing has failed. Lines completed before an error still count, and a separate test
 * shows that the error stays.
 */
#include "link/line_framer.h"

#include <QTest>

using namespace zentile;
using link::LineFramer;

// Lets a table column hold the status. It has to stand outside any namespace and before the first
// use of the type in a column.
Q_DECLARE_METATYPE(LineFramer::Status)

class LineFramerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frames_data();
    void frames();
    void errorIsFinal();
};

void LineFramerTest::frames_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("streamEnds");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<LineFramer::Status>("status");
    QTest::addColumn<int>("maxLineBytes");

    using L = QList<QByteArray>;
    const auto ok = LineFramer::Status::Ok;
    const auto bad = LineFramer::Status::InvalidUtf8;
    const auto tooLong = LineFramer::Status::LineTooLong;
    QTest::newRow("LF") << L{"a\nb\n"} << false << L{"a", "b"} << ok << 64;
    QTest::newRow("CR LF is one terminator") << L{"a\r\nb\r\n"} << false << L{"a", "b"} << ok << 64;
    QTest::newRow("lone CR") << L{"a\rb\r"} << false << L{"a", "b"} << ok << 64;
    // The CR ends "a" at once, without waiting for more input, so the framer must remember it and
    // drop the LF that opens the next chunk; otherwise an empty line would appear.
    QTest::newRow("CR LF split across chunks") << L{"a\r", "\nb\n"} << false << L{"a", "b"} << ok << 64;
    QTest::newRow("CR CR gives an empty line") << L{"a\r\rb\n"} << false << L{"a", "", "b"} << ok << 64;
    QTest::newRow("LF LF gives an empty line") << L{"a\n\n"} << false << L{"a", ""} << ok << 64;
    QTest::newRow("line split across chunks") << L{"{\"ok\":", "true}\n"} << false << L{"{\"ok\":true}"} << ok << 64;
    QTest::newRow("last line counts at end of stream") << L{"a\nb"} << true << L{"a", "b"} << ok << 64;
    // The same bytes as in the row above, but finish() is not called, so "b" is held back.
    QTest::newRow("unterminated line waits while the stream is open") << L{"a\nb"} << false << L{"a"} << ok << 64;
    QTest::newRow("nothing after the last terminator") << L{"a\r\n"} << true << L{"a"} << ok << 64;
    // The cuts fall inside a two-byte, a three-byte and a four-byte character, so the decoding
    // state has to carry over from chunk to chunk.
    QTest::newRow("multi-byte characters split across chunks")
        << L{"\xC3", "\xA9\xE2\x80", "\x94\xF0\x9F\x98", "\x80\n"} << false << L{"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"} << ok
        << 64;
    QTest::newRow("lone continuation byte") << L{"a\x80\n"} << false << L{} << bad << 64;
    QTest::newRow("overlong form") << L{"\xC0\xAF\n"} << false << L{} << bad << 64;
    QTest::newRow("overlong three-byte form") << L{"\xE0\x80\xAF\n"} << false << L{} << bad << 64;
    QTest::newRow("surrogate") << L{"\xED\xA0\x80\n"} << false << L{} << bad << 64;
    QTest::newRow("above U+10FFFF") << L{"\xF4\x90\x80\x80\n"} << false << L{} << bad << 64;
    QTest::newRow("byte FF") << L{"\xFF\n"} << false << L{} << bad << 64;
    // The LF arrives where a continuation byte is due. That is an error and not the end of a line,
    // and the "x" after it is not delivered.
    QTest::newRow("sequence cut by a terminator") << L{"\xC3\nx\n"} << false << L{} << bad << 64;
    // Nothing is wrong until the stream ends; it is finish() that reports the unfinished sequence.
    QTest::newRow("sequence cut by the end of stream") << L{"ok\na\xE2\x80"} << true << L{"ok"} << bad << 64;
    QTest::newRow("lines before the bad byte still count") << L{"a\nb\xFF\n"} << false << L{"a"} << bad << 64;
    // The terminator is not counted: eight bytes plus LF pass with a limit of 8.
    QTest::newRow("line of exactly the limit") << L{"12345678\n"} << false << L{"12345678"} << ok << 8;
    // 4 + 5 = 9 bytes exceed 8, so the length adds up across chunks and the error comes without
    // waiting for a terminator.
    QTest::newRow("line above the limit, unterminated") << L{"1234", "56789"} << false << L{} << tooLong << 8;
    QTest::newRow("line above the limit after good lines") << L{"ab\n123456789\n"} << false << L{"ab"} << tooLong << 8;

    // Long ASCII runs are passed over a word at a time: a terminator, a multi-byte
    // character, a bad byte or the limit at every place within a word is still seen.
    const QByteArray run(40, 'x');
    // Places 0 to 16 cover each offset in two eight-byte words and the start of a third. At 0 the
    // head is empty, so the first rows also expect an empty line.
    for (int at = 0; at < 17; ++at) {
        const QByteArray head = run.left(at);
        const QByteArray tail = run.mid(at);
        QTest::addRow("LF at %d of a long run", at) << L{head + "\n" + tail + "\n"} << false << L{head, tail} << ok << 64;
        QTest::addRow("CR LF at %d of a long run", at) << L{head + "\r\n" + tail + "\r"} << false << L{head, tail} << ok << 64;
        QTest::addRow("character at %d of a long run", at)
            << L{head + "\xE2\x9C\x93" + tail + "\n"} << false << L{head + "\xE2\x9C\x93" + tail} << ok << 64;
        QTest::addRow("bad byte at %d of a long run", at) << L{head + "\xFF" + tail + "\n"} << false << L{} << bad << 64;
        // The limit is the loop's number here, so the 40 bytes pass it at a different place in
        // each row, with 0 at the very first byte.
        QTest::addRow("limit of %d in a long run", at) << L{run + "\n"} << false << L{} << tooLong << at;
        // Both runs are exactly as long as the limit of 40. The second has no terminator and comes
        // from finish(), so the count must start again after the LF.
        QTest::addRow("long run in chunks split at %d", at) << L{head, tail + "\n" + run} << true << L{run, run} << ok << 40;
    }
}

void LineFramerTest::frames()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, streamEnds);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(LineFramer::Status, status);
    QFETCH(int, maxLineBytes);

    LineFramer framer(maxLineBytes);
    std::vector<QByteArray> got;
    LineFramer::Status last = LineFramer::Status::Ok;
    for (const QByteArray &chunk : chunks) {
        last = framer.feed(chunk, got);
        if (last != LineFramer::Status::Ok)
            break;
    }
    // Skipped after a failure, so the status compared below is the one feed() gave.
    if (streamEnds && last == LineFramer::Status::Ok)
        last = framer.finish(got);
    QCOMPARE(QList<QByteArray>(got.begin(), got.end()), lines);
    QCOMPARE(last, status);
}

// "fine\n" would be a good line by itself, but a framer that has failed keeps its status and adds
// no more lines, from finish() either.
void LineFramerTest::errorIsFinal()
{
    LineFramer framer(64);
    std::vector<QByteArray> got;
    QCOMPARE(framer.feed("\xFF", got), LineFramer::Status::InvalidUtf8);
    QCOMPARE(framer.feed("fine\n", got), LineFramer::Status::InvalidUtf8);
    QCOMPARE(framer.finish(got), LineFramer::Status::InvalidUtf8);
    QVERIFY(got.empty());
}

QTEST_GUILESS_MAIN(LineFramerTest)
#include "line_framer_test.moc"
