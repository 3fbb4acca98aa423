// Draws the studio's logo: a rounded dark tile holding a 3 × 3 grid of keys in the
// seed cyan, one key lit, one wide key along the bottom. Writes a PNG with alpha.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

// Each length is a fraction of size, so the picture keeps its proportions at any resolution. The
// tile has to be painted first, because the translucent keys let it show through.
void drawLogo(QPainter &painter, qreal size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0, 0, size, size);
    const qreal radius = size * 0.22;

    QLinearGradient body(outer.topLeft(), outer.bottomRight());
    body.setColorAt(0.0, QColor(0xFF1C2A33u));
    body.setColorAt(1.0, QColor(0xFF0B0B12u));
    QPainterPath tile;
    tile.addRoundedRect(outer, radius, radius);
    painter.fillPath(tile, body);
    painter.setPen(QPen(QColor(0, 229, 255, 90), size * 0.012));
    // The pen is centred on the outline, so along the straight edges the outer half of the stroke
    // falls outside the image. At size 256 it is about 3 pixels wide.
    painter.drawPath(tile);

    // Keys: three columns, three rows; the bottom row is one wide key.
    const qreal margin = size * 0.17;
    const qreal gap = size * 0.055;
    // Three cells, two gaps and two margins add up to size: at 256 that is (256 - 87.04 - 28.16) /
    // 3, about 46.9.
    const qreal cell = (size - 2 * margin - 2 * gap) / 3;
    const qreal keyRadius = cell * 0.24;
    const QColor dim(0, 229, 255, 70);
    const QColor lit(0xFF00E5FFu);
    auto key = [&](int column, int row, int columnSpan, const QColor &color) {
        // A key spanning several columns also covers the gaps between them, so its right edge
        // lines up with the column it ends in.
        const QRectF box(margin + column * (cell + gap), margin + row * (cell + gap),
                         columnSpan * cell + (columnSpan - 1) * gap, cell);
        QPainterPath path;
        path.addRoundedRect(box, keyRadius, keyRadius);
        painter.fillPath(path, color);
    };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool isLit = row == 0 && column == 2;
            key(column, row, 1, isLit ? lit : dim);
        }
    }
    // The gradient runs exactly from the wide key's left edge to its right one.
    QLinearGradient bar(QPointF(margin, 0), QPointF(size - margin, 0));
    bar.setColorAt(0.0, QColor(0, 229, 255, 110));
    bar.setColorAt(1.0, QColor(0xFF82D3E1u));
    const QRectF wide(margin, margin + 2 * (cell + gap), 3 * cell + 2 * gap, cell);
    QPainterPath widePath;
    widePath.addRoundedRect(wide, keyRadius, keyRadius);
    painter.fillPath(widePath, bar);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: zentile-logo <output.png> [size]\n";
        return 2;
    }
    // Text that is no number converts to 0, which the range check then refuses.
    const int size = args.size() > 2 ? args.at(2).toInt() : 256;
    if (size < 16 || size > 4096) {
        err << "size must be between 16 and 4096\n";
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawLogo(painter, size);
    // Painting has to be finished before the image is saved.
    painter.end();
    if (!image.save(args.at(1), "PNG")) {
        err << "cannot write " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
