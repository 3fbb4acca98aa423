#include "link/line_framer.h"

#include <cstring>
#include <utility>

namespace zentile::link {

namespace {

// Whether any byte of the word is zero (the classic test: a borrow into the top bit).
constexpr bool hasZeroByte(quint64 word)
{
    return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}

// The end of the run of ASCII bytes other than CR and LF that starts at `from`, looked at
// eight bytes at a time; the byte-wise loop takes over at the first word that holds
// anything else.
qsizetype plainAsciiEnd(const char *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
    while (size - i >= 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0 || hasZeroByte(word ^ 0x0A0A0A0A0A0A0A0AULL)
            || hasZeroByte(word ^ 0x0D0D0D0D0D0D0D0DULL))
            break;
        i += 8;
    }
    return i;
}

} // namespace

LineFramer::LineFramer(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

LineFramer::Status LineFramer::fail(Status status)
{
    m_status = status;
    m_line.clear();
    m_line.squeeze();
    return status;
}

LineFramer::Status LineFramer::feed(QByteArrayView bytes, std::vector<QByteArray> &lines)
{
    if (m_status != Status::Ok)
        return m_status;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype runStart = 0; // bytes [runStart, i) belong to the current line, not yet copied
    for (qsizetype i = 0; i < size; ++i) {
        if (m_continuations == 0) {
            // Most of a line is ASCII without terminators: pass over it eight bytes at a time.
            const qsizetype plainEnd = plainAsciiEnd(data, i, size);
            if (plainEnd > i) {
                m_afterCr = false;
                if (m_line.size() + (plainEnd - runStart) > m_maxLineBytes)
                    return fail(Status::LineTooLong);
                i = plainEnd;
                if (i == size)
                    break;
            }
        }
        const auto byte = static_cast<unsigned char>(data[i]);
        if (m_continuations > 0) {
            if (byte < m_low || byte > m_high)
                return fail(Status::InvalidUtf8);
            m_low = 0x80;
            m_high = 0xBF;
            --m_continuations;
        } else if (byte == '\n' || byte == '\r') {
            const bool joinsCr = byte == '\n' && m_afterCr;
            m_afterCr = byte == '\r';
            if (!joinsCr) {
                m_line.append(data + runStart, i - runStart);
                if (m_line.size() > m_maxLineBytes)
                    return fail(Status::LineTooLong);
                lines.push_back(std::move(m_line));
                m_line = QByteArray();
            }
            runStart = i + 1;
            continue;
        } else if (byte >= 0x80) {
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_continuations = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_continuations = 2;
                if (byte == 0xE0)
                    m_low = 0xA0; // no overlong forms
                else if (byte == 0xED)
                    m_high = 0x9F; // no surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_continuations = 3;
                if (byte == 0xF0)
                    m_low = 0x90;
                else if (byte == 0xF4)
                    m_high = 0x8F; // nothing above U+10FFFF
            } else {
                return fail(Status::InvalidUtf8);
            }
        }
        m_afterCr = false;
        if (m_line.size() + (i + 1 - runStart) > m_maxLineBytes)
            return fail(Status::LineTooLong);
    }
    m_line.append(data + runStart, size - runStart);
    return Status::Ok;
}

LineFramer::Status LineFramer::finish(std::vector<QByteArray> &lines)
{
    if (m_status != Status::Ok)
        return m_status;
    if (m_continuations > 0)
        return fail(Status::InvalidUtf8);
    if (!m_line.isEmpty())
        lines.push_back(std::exchange(m_line, QByteArray()));
    return Status::Ok;
}

} // namespace zentile::link
