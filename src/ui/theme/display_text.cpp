#include "ui/theme/display_text.h"

#include <algorithm>

namespace zentile::ui {

QString displayText(QStringView text)
{
    // Code points fit in at most two UTF-16 units: a shorter text is shown whole.
    if (text.size() <= kMaxDisplayCharacters)
        return text.toString();
    qsizetype units = 0;
    qsizetype characters = 0;
    while (units < text.size() && characters < kMaxDisplayCharacters) {
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
        ++characters;
    }
    if (units == text.size())
        return text.toString();
    // Cut before the last character kept, to make room for the ellipsis.
    qsizetype cut = units - 1;
    if (cut > 0 && text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut).toString() + QChar(0x2026);
}

QString displayText(const std::string &utf8)
{
    // A code point takes at most four bytes: this prefix holds more code points than are
    // shown, so a longer text is always cut, and a sequence the prefix splits in two lies
    // beyond the cut.
    constexpr size_t kPrefixBytes = size_t(kMaxDisplayCharacters + 1) * 4;
    const size_t bytes = std::min(utf8.size(), kPrefixBytes);
    return displayText(QStringView(QString::fromUtf8(utf8.data(), qsizetype(bytes))));
}

} // namespace zentile::ui
