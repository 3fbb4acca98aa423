#pragma once

// Small controls shared by the key editor panel's sections: the drop-down with the icon
// font's chevron, field captions and sub-headers.

#include <QComboBox>
#include <QIcon>
#include <QString>

class QLabel;

namespace zentile::ui {

// A drop-down whose arrow is the icon font's chevron inside the field's own border (the
// style's arrow button would cover the right-hand border and look cut off). Its look comes
// from the panel's style sheet (object name "dropdown").
class Dropdown : public QComboBox
{
public:
    static constexpr int kArrowBox = 28;

    explicit Dropdown(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Without focus the wheel scrolls the panel around the drop-down, never its value.
    void wheelEvent(QWheelEvent *event) override;

private:
    static constexpr int kArrowSize = 18;
};

// The glyph `codePoint` as a button icon that is plainly dim while the button is disabled
// (the style's own disabled look hardly differs on the dark theme).
QIcon iconDimmedWhenDisabled(int codePoint);

// Puts the controls inside `container` that Tab reaches, in the order they were made, into
// the Tab order where `anchor` stands: after the controls made before `anchor`. For controls
// made later than the ones that follow them on screen (Tab would reach them last).
void placeInTabOrder(QWidget *container, QWidget *anchor);

// A caption above a field: small, dim body text.
QLabel *fieldCaption(const QString &text, QWidget *parent);

// `_subHeader`: a small heading that shows `text` in capitals, dim, with a little space below.
QLabel *_subHeader(const QString &text, QWidget *parent = nullptr);

} // namespace zentile::ui
