/*
 * Builds a row of checkable buttons from kModifierChips and shows in them the bits of one modifier
 * value. A click works out the value with that chip's bit changed, puts the buttons back to the
 * held value and passes the new one to the callback. The display moves on only when setModifiers
 * is called with the new value.
 */
#include "ui/editor/modifier_chips.h"

#include "ui/editor/key_names.h"
#include "ui/theme/fonts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace zentile::ui {

ModifierChips::ModifierChips(int64_t modifiers, std::function<void(int64_t)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_modifiers(modifiers)
    , m_onChange(std::move(onChange))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (size_t i = 0; i < kModifierChips.size(); ++i) {
        const ModifierChip chip = kModifierChips[i];
        auto *button = new QPushButton(QCoreApplication::translate("zentile::ui::ModifierChips", chip.text), this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("modifierChip"));
        button->setFont(Theme::font(TextStyle::LabelLarge));
        connect(button, &QPushButton::clicked, this, [this, chip](bool checked) {
            // The button has already flipped itself when clicked arrives, so checked is the state
            // wanted for this bit.
            const int64_t next = toggledModifier(m_modifiers, chip.bit, checked);
            // Show the byte the owner holds until it hands back the new one.
            setModifiers(m_modifiers);
            if (m_onChange)
                m_onChange(next);
        });
        row->addWidget(button);
        m_chips[i] = button;
    }
    row->addStretch();
    setModifiers(modifiers);
}

void ModifierChips::setModifiers(int64_t modifiers)
{
    m_modifiers = modifiers;
    // setChecked does not emit clicked, so this loop cannot run the callback again.
    for (size_t i = 0; i < kModifierChips.size(); ++i)
        m_chips[i]->setChecked((modifiers & kModifierChips[i].bit) != 0);
}

} // namespace zentile::ui
