#pragma once

// Key names, numbers and modifier bits shared by the key editor panel's controls.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace zentile::ui {

// The naming rule of the key catalog: the fallback without a usage, else the first catalog
// name, else "Key 0x" and the usage in lower-case hex.
QString _nameForUsage(std::optional<int64_t> usage, const QString &fallback);
// The usage of a key name: the catalog's, or the hex number of a "Key 0x…" name (so a usage
// without a catalog name survives a round trip), else `fallback`.
int64_t usageForKeyName(const QString &name, int64_t fallback);
// Entries of a key drop-down: the catalog names in order, plus `current` at the end when
// it is no catalog name.
QStringList keyDropdownEntries(const QString &current);
// The groups the key picker shows the catalog in, in the catalog's order.
enum class KeyGroup { navigation, function, letters, digits, symbols, keypad };
KeyGroup keyGroup(const QString &catalogName);

// What the key picker lists for a search: the catalog names that match `query` in catalog
// order, and the best of them, which Enter takes. A name matches when it, or another name
// the key is known by ("left" for "← Arrow", "escape" for "Esc"), contains the query,
// ignoring case; the best match is an exact one, else the first that starts with the
// query, else the first word that does, else the first match. An empty query matches all.
struct KeySearch
{
    QStringList names;
    QString best; // empty when nothing matches
};
KeySearch searchKeys(const QString &query);

// A length limit applied to one edit of a text field, counting characters as the user sees
// them: an edit that would pass `limit` is refused when the text was at the limit, and cut
// to `limit` otherwise (a longer text loaded from the phone is kept until it is edited).
QString limitTextEdit(const QString &before, const QString &after, int limit);
int characterCount(const QString &text);

// Decimal digits with an optional sign, blanks around them ignored; nothing for other text.
std::optional<int64_t> readInteger(const QString &text);

struct ModifierChip
{
    const char *text;
    int64_t bit;
};
// The chip texts are translated in the context "zentile::ui::ModifierChips" (keyboards
// label the keys in the user's language).
inline constexpr std::array<ModifierChip, 4> kModifierChips{{{QT_TRANSLATE_NOOP("zentile::ui::ModifierChips", "Ctrl"), 1},
                                                             {QT_TRANSLATE_NOOP("zentile::ui::ModifierChips", "Shift"), 2},
                                                             {QT_TRANSLATE_NOOP("zentile::ui::ModifierChips", "Alt"), 4},
                                                             {QT_TRANSLATE_NOOP("zentile::ui::ModifierChips", "Win"), 8}}};

// The byte with `bit` set or cleared; every other bit (the right-hand modifiers 16 to 128
// included) is kept.
inline int64_t toggledModifier(int64_t modifiers, int64_t bit, bool on)
{
    return on ? (modifiers | bit) : (modifiers & ~bit);
}

} // namespace zentile::ui
