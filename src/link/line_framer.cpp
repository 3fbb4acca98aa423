#include "link/line_framer.h"

#include <simdjson.h>

#include <cstring>
#include <utility>

namespace zentile::link {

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
    bool checkedRuns = true; // cleared once a run is refused: the bytes then go one by one
    qsizetype i = 0;
    while (i < size) {
        if (checkedRuns && m_continuations == 0) {
            const qsizetype next = takeCheckedRun(data, i, size, lines);
            if (next > i) {
                i = next;
                continue;
            }
            checkedRuns = false;
        }
        if (takeByte(static_cast<unsigned char>(data[i]), lines) != Status::Ok)
            return m_status;
        ++i;
    }
    return Status::Ok;
}

qsizetype LineFramer::takeCheckedRun(const char *data, qsizetype from, qsizetype size, std::vector<QByteArray> &lines)
{
    const char *const begin = data + from;
    const qsizetype rest = size - from;
    const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', std::size_t(rest)));
    const qsizetype lfAt = lf ? lf - data : size;
    const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', std::size_t(lfAt - from)));
    const qsizetype terminator = cr ? cr - data : lfAt;
    const qsizetype runEnd = terminator < size ? terminator : completeEnd(data, from, size);
    const qsizetype length = runEnd - from;
    if (length > 0) {
        if (m_line.size() + length > m_maxLineBytes || !simdjson::validate_utf8(begin, std::size_t(length)))
            return from;
        m_line.append(begin, length);
        m_afterCr = false;
    }
    if (terminator == size)
        return runEnd; // the chunk ends (perhaps inside a character, whose bytes go one by one)
    takeTerminator(static_cast<unsigned char>(data[terminator]), lines);
    return terminator + 1;
}

qsizetype LineFramer::completeEnd(const char *data, qsizetype from, qsizetype size)
{
    qsizetype lead = size - 1;
    while (lead > from && size - lead < 4 && (static_cast<unsigned char>(data[lead]) & 0xC0) == 0x80)
        --lead;
    const auto byte = static_cast<unsigned char>(data[lead]);
    const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return size - lead < length ? lead : size;
}

void LineFramer::takeTerminator(unsigned char byte, std::vector<QByteArray> &lines)
{
    const bool joinsCr = byte == '\n' && m_afterCr;
    m_afterCr = byte == '\r';
    if (!joinsCr) {
        lines.push_back(std::move(m_line));
        m_line = QByteArray();
    }
}

LineFramer::Status LineFramer::takeByte(unsigned char byte, std::vector<QByteArray> &lines)
{
    if (m_continuations > 0) {
        if (byte < m_low || byte > m_high)
            return fail(Status::InvalidUtf8);
        m_low = 0x80;
        m_high = 0xBF;
        --m_continuations;
    } else if (byte == '\n' || byte == '\r') {
        takeTerminator(byte, lines);
        return Status::Ok;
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
    if (m_line.size() + 1 > m_maxLineBytes)
        return fail(Status::LineTooLong);
    m_line.append(char(byte));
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
