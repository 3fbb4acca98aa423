/*
 * Turns a text into a grid of dark and light modules and paints that grid into a fixed square.
 * setPayload() encodes once and keeps the matrix, so painting only reads it. paintEvent() passes
 * the square, the border and the current module count through geometryFor() to moduleRect(), which
 * maps each dark module to pixels. A module count of 0 doubles as the failure flag and leaves just
 * the white square.
 */
#include "ui/shell/qr_code_view.h"

#include <QPainter>

#include <qrcodegen.hpp>

#include <cmath>

namespace zentile::ui {

QrMatrix QrMatrix::encode(const QString &text)
{
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    try {
        const QByteArray utf8 = text.toUtf8();
        const std::vector<qrcodegen::QrSegment> segments = qrcodegen::QrSegment::makeSegments(utf8.constData());
        // Level L as asked: boosting it would pick a denser code than the phone needs.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments, qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION,
            -1, false);
        matrix.size = code.getSize();
        matrix.dark.resize(std::size_t(matrix.size) * std::size_t(matrix.size));
        for (int y = 0; y < matrix.size; ++y) {
            for (int x = 0; x < matrix.size; ++x)
                matrix.dark[std::size_t(y) * std::size_t(matrix.size) + std::size_t(x)] = code.getModule(x, y);
        }
    } catch (const std::exception &) {
        // Too long for any version: the square stays white.
        return {};
    }
    return matrix;
}

// The count of modules must not be 0, as it divides here; paintEvent() returns before this for an
// empty matrix. With a 256-unit square, a border of 10 and 21 modules, the step is 236 / 21, about
// 11.24. The edges then fall at 10, 21, 32 and 44, so the third module is 12 units wide and the
// first two 11.
QRect QrGeometry::moduleRect(int x, int y) const
{
    const double inner = square.width() - 2.0 * quietBorder;
    const double step = inner / modules;
    auto edge = [&](int index) { return int(std::lround(quietBorder + index * step)); };
    const int left = square.left() + edge(x);
    const int right = square.left() + edge(x + 1);
    const int top = square.top() + edge(y);
    const int bottom = square.top() + edge(y + 1);
    // QRect takes its corners as inclusive, hence the 1 less than the next module's edge.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QrCodeView::QrCodeView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAccessibleName(tr("qr code"));
}

void QrCodeView::setPayload(const QString &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    m_matrix = QrMatrix::encode(payload);
    update();
}

QrGeometry QrCodeView::geometryFor(const QRect &square) const
{
    return QrGeometry{square, kQuietBorder, m_matrix.size};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect square(0, 0, kSize, kSize);
    painter.fillRect(square, Qt::white);
    if (m_matrix.isEmpty())
        return;
    // Whole-unit rectangles without antialiasing: neighbouring modules share their edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QrGeometry geometry = geometryFor(square);
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.at(x, y))
                painter.fillRect(geometry.moduleRect(x, y), Qt::black);
        }
    }
}

} // namespace zentile::ui
