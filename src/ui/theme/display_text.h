#pragma once

#include <QString>
#include <QStringView>

#include <string>

namespace zentile::ui {

// Texts from a layer (labels, names) may be megabytes long; laying out or painting such a
// text stalls the event loop for seconds while held keys repeat. Every screen shows a text
// through displayText() before it measures, elides, paints or names it for accessibility;
// the model keeps the text exact.

// Characters (code points) shown at most; far more than any cell or tile can show.
inline constexpr qsizetype kMaxDisplayCharacters = 300;

// `text` when it has at most kMaxDisplayCharacters code points; otherwise its first
// kMaxDisplayCharacters - 1 followed by "…". Never splits a surrogate pair.
QString displayText(QStringView text);
// The same for UTF-8 text; only the part that is shown is decoded.
QString displayText(const std::string &utf8);

} // namespace zentile::ui
