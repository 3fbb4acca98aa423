#pragma once

// An indeterminate circular progress indicator in the primary colour. Part of the theme
// (see palette.h).

#include <QColor>
#include <QWidget>

class QTimer;

namespace zentile::ui {

class CircularProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit CircularProgressIndicator(int diameterPx = 36, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color;
    QTimer *m_timer;
};

} // namespace zentile::ui
