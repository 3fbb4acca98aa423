#pragma once

// A wrapping row of colour swatches for the key editor panel's colour choices.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace zentile::ui {

// One wrapping row of colour swatches: "Theme default" first, then the row's colours. The row
// draws them and takes the pointer; each swatch also has a button of its own, invisible until
// it has keyboard focus, that Tab reaches, the arrow keys move between, Space chooses, and a
// screen reader names by the row's title and the colour ("Background: teal").
class SwatchRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 22;
    static constexpr int kGap = 2; // space around each swatch

    SwatchRow(const QString &title, std::vector<QRgb> colors, std::optional<int64_t> current,
              std::function<void(std::optional<int64_t>)> onChoose, QWidget *parent = nullptr);
    void setCurrent(std::optional<int64_t> current);
    std::optional<int64_t> current() const { return m_current; }
    // The button of swatch `index` (0 = theme default).
    QAbstractButton *swatchButton(int index) const { return m_buttons.at(size_t(index)); }
    // A colour's name as the screen reader says it: the swatches' own, else its hex value.
    static QString colorName(QRgb color);

    // Geometry shared by drawing and hit-testing: swatch `index` (0 = theme default) in a
    // row `width` units wide.
    static QRectF swatchRect(int index, int width);
    // The swatch under `point`, or -1.
    int swatchAt(QPointF point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void choose(int index);
    void placeButtons();

    std::vector<QAbstractButton *> m_buttons;
    std::vector<QRgb> m_colors;
    std::optional<int64_t> m_current;
    std::function<void(std::optional<int64_t>)> m_onChoose;
};

inline constexpr std::array<QRgb, 8> kBackgroundSwatches{0xFF242830, 0xFF3B2F4F, 0xFF1F3B2F, 0xFF4F2F2F,
                                                         0xFF2F3B4F, 0xFF4F4A2F, 0xFF173A45, 0xFF401F3F};
inline constexpr std::array<QRgb, 8> kContentSwatches{0xFFE8EAF0, 0xFF00E5FF, 0xFF7C4DFF, 0xFF39FF6A,
                                                      0xFFFFC107, 0xFFFF5252, 0xFFFF7EB6, 0xFF8A8F9C};

} // namespace zentile::ui
