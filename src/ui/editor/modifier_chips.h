#pragma once

// The four modifier chips (Ctrl, Shift, Alt, Win) of keystrokes, macro steps and sliders.

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAbstractButton;

namespace zentile::ui {

// The chips keep no state: they show the byte they were given and hand the changed byte to
// the action; the owner stores it and calls setModifiers.
class ModifierChips : public QWidget
{
    Q_OBJECT
public:
    ModifierChips(int64_t modifiers, std::function<void(int64_t)> onChange, QWidget *parent = nullptr);
    void setModifiers(int64_t modifiers);
    int64_t modifiers() const { return m_modifiers; }
    QAbstractButton *chip(int index) const { return m_chips[size_t(index)]; }

private:
    int64_t m_modifiers;
    std::function<void(int64_t)> m_onChange;
    std::array<QAbstractButton *, 4> m_chips{};
};

} // namespace zentile::ui
