#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace zentile::ui {

// The modules of one QR symbol: error-correction level L (never raised), the smallest
// version that holds the text, row-major, true = dark.
struct QrMatrix
{
    int size = 0; // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;

    bool isEmpty() const { return size == 0; }
    bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }

    static QrMatrix encode(const QString &text);
};

// Geometry of a symbol drawn in a square: a white quiet border, then the modules edge to
// edge. Module edges are rounded to whole units so that neighbours share them (no gaps).
struct QrGeometry
{
    QRect square;
    int quietBorder;
    int modules;

    QRect moduleRect(int x, int y) const;
};

// The pairing payload as a QR code: 256 × 256 units including a 10-unit white quiet
// border, black square modules on white. An empty or unencodable payload leaves it white.
class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSize = 256;
    static constexpr int kQuietBorder = 10;

    explicit QrCodeView(QWidget *parent = nullptr);

    QString payload() const { return m_payload; }
    void setPayload(const QString &payload);
    const QrMatrix &matrix() const { return m_matrix; }
    QrGeometry geometryFor(const QRect &square) const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_payload;
    QrMatrix m_matrix;
};

} // namespace zentile::ui
