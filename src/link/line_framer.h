#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace zentile::link {

// Cuts a UTF-8 byte stream into lines at LF, CR LF or a lone CR, checking the bytes as
// they come: anything that is not well-formed UTF-8 (overlong forms, surrogates, code
// points above U+10FFFF, truncated sequences) is a stream error, never replaced.
// A line longer than the limit is an error too, so an endless line cannot exhaust memory.
class LineFramer
{
public:
    enum class Status { Ok, InvalidUtf8, LineTooLong };

    explicit LineFramer(qsizetype maxLineBytes);

    // Applies to the line being collected and all later ones.
    void setMaxLineBytes(qsizetype maxLineBytes) { m_maxLineBytes = maxLineBytes; }

    // Appends the complete lines found to `lines` (without terminators). After an error
    // every later call returns that error and yields nothing.
    Status feed(QByteArrayView bytes, std::vector<QByteArray> &lines);
    // The stream has ended: an unterminated last line counts.
    Status finish(std::vector<QByteArray> &lines);

    Status status() const { return m_status; }

private:
    Status fail(Status status);
    // Takes the bytes from `from` up to the next line end, and that end, when they are
    // well-formed UTF-8 and fit the limit, checking them in one pass; an unfinished
    // character at the end of the bytes is left. Returns where it stopped: `from` when the
    // run needs the byte-wise rules (which find the error and its place).
    qsizetype takeCheckedRun(const char *data, qsizetype from, qsizetype size, std::vector<QByteArray> &lines);
    // Where the bytes [from, size) stop before a character that they end inside of.
    static qsizetype completeEnd(const char *data, qsizetype from, qsizetype size);
    // One byte by the byte-wise rules.
    Status takeByte(unsigned char byte, std::vector<QByteArray> &lines);
    void takeTerminator(unsigned char byte, std::vector<QByteArray> &lines);

    qsizetype m_maxLineBytes;
    QByteArray m_line;
    int m_continuations = 0;        // continuation bytes still due in the current character
    unsigned char m_low = 0x80;     // range of the next continuation byte
    unsigned char m_high = 0xBF;
    bool m_afterCr = false;          // a LF right now belongs to the CR before it
    Status m_status = Status::Ok;
};

} // namespace zentile::link
