#pragma once

#include <QWidget>

namespace zentile::ui {

// A row that lightens while hovered and reports a left click released inside it, or Enter
// or Space while it has the keyboard focus.
class TappableRow : public QWidget
{
    Q_OBJECT
public:
    explicit TappableRow(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    // The ring shows while the focus came from the keyboard, not from a click.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

Q_SIGNALS:
    void tapped();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter and Space act like a tap.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace zentile::ui
