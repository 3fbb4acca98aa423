#pragma once

// What a screen reader hears of the editor's drop-downs: the name of the choice a drop-down
// sets ("Widget type", "Col span", "Key"), with the chosen entry as its value. Qt's own
// interface for a drop-down names it by its current entry on this platform.

namespace zentile::ui {

// Makes every Dropdown answer as above; safe to call more than once. GUI thread.
void installDropdownAccessibility();

} // namespace zentile::ui
