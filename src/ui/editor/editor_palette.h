#pragma once

// Two sections of the editor's side panel: the layer header with the grid size sliders,
// and the widget palette from which widgets are added by a tap or dragged onto the canvas.
// Both act on EditorState only. Owned by EditorScreen; GUI thread.

#include "domain/layers/smart_key.h"
#include "domain/layers/widget_types.h"

#include <QPixmap>
#include <QPointF>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QSlider;

namespace zentile::ui {

class EditorState;

// `_sectionHeader`: a section title in capitals, dim, with 12 units of space below.
QLabel *_sectionHeader(const QString &title, QWidget *parent = nullptr);

// `_sizeSlider`: a titled count slider from 1 to 8 that reports every whole-number change.
class GridSizeSlider : public QWidget
{
    Q_OBJECT
public:
    GridSizeSlider(const QString &title, int count, std::function<void(int)> onChange, QWidget *parent = nullptr);
    void setCount(int count);
    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_value; }

private:
    QSlider *m_slider;
    QLabel *m_value;
    std::function<void(int)> m_onChange;
};

// `_layerHeader`: "GRID" with the "Rows" and "Cols" sliders.
class LayerHeader : public QWidget
{
    Q_OBJECT
public:
    explicit LayerHeader(EditorState &state, QWidget *parent = nullptr);
    GridSizeSlider *rowsSlider() const { return m_rows; }
    GridSizeSlider *colsSlider() const { return m_cols; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void refresh();

    EditorState &m_state;
    GridSizeSlider *m_rows;
    GridSizeSlider *m_cols;
};


// `_addButton`: one palette entry. A tap adds its widget; a drag carries its type.
class PaletteEntry : public QPushButton
{
    Q_OBJECT
public:
    static constexpr qreal kDraggedOpacity = 0.4;

    PaletteEntry(domain::LayerWidgetType type, EditorState &state, QWidget *parent = nullptr);
    domain::LayerWidgetType type() const { return m_type; }
    // The drag image: a small chip with the entry's icon and text.
    QPixmap chipImage() const;
    // Starts the platform drag, grabbed at `grabOffset` from the entry's top-left corner;
    // returns when the drag has ended.
    void startDrag(QPointF grabOffset);
    // Where the pointer holds the drag chip for a press at `grabOffset` in the entry: the
    // same offset, kept inside the chip.
    QPointF chipHotSpot(QPointF grabOffset) const;
    bool isDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    domain::LayerWidgetType m_type;
    QString m_text;
    int m_icon;
    EditorState &m_state;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

// `_palettePane`: "ADD WIDGET", the seven entries and the tip, scrolling vertically.
class PalettePane : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kTip =
        QT_TR_NOOP("Tip: drag widgets onto the canvas, drag cells to reorder, tap a cell to edit it here.");

    explicit PalettePane(EditorState &state, QWidget *parent = nullptr);
    PaletteEntry *entry(domain::LayerWidgetType type) const;

private:
    std::vector<PaletteEntry *> m_entries;
};

} // namespace zentile::ui
