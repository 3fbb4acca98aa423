#include "link/line_framer.h"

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
    qsizetype runStart = 0; // bytes [runStart, i) belong to the current line, not yet copied
    for (qsizetype i = 0; i < size; ++i) {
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
