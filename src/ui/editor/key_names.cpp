/*
 * Converts between key usages and their names, sorts and searches the catalog's keys, and holds
 * the rules for number and length-limited text fields. A usage without a catalog name can travel
 * as a hex name and be read back unchanged. Text length is counted in user-visible characters, not
 * UTF-16 units. The functions share no mutable state and need no order of calls.
 */
#include "ui/editor/key_names.h"

#include "domain/layers/key_catalog.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace zentile::ui {

QString _nameForUsage(std::optional<int64_t> usage, const QString &fallback)
{
    return QString::fromStdString(domain::keyNameForUsage(usage, fallback.toStdString()));
}

// The catalog is tried first, then the hex form: "Key 0x-1f" gives -31. Only lowercase hex digits
// match; a name that fits neither gives the fallback.
int64_t usageForKeyName(const QString &name, int64_t fallback)
{
    if (const auto usage = domain::usageForKeyName(name.toStdString()))
        return *usage;
    // The naming rule's third case, "Key 0x" and the usage in hex (with a sign when negative),
    // read back so that a usage without a catalog name is kept.
    static const QRegularExpression hexName(QStringLiteral("^Key 0x(-?)([0-9a-f]{1,16})$"));
    const QRegularExpressionMatch match = hexName.match(name);
    if (!match.hasMatch())
        return fallback;
    bool ok = false;
    // Sixteen hex digits fill at most 64 bits, so the unsigned read fits; the signed range is
    // checked separately below.
    const quint64 magnitude = match.captured(2).toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    const bool negative = !match.captured(1).isEmpty();
    constexpr quint64 maxPositive = quint64(std::numeric_limits<int64_t>::max());
    if (!negative)
        return magnitude <= maxPositive ? int64_t(magnitude) : fallback;
    if (magnitude > maxPositive + 1)
        return fallback;
    // The lowest int64_t has no positive counterpart, so its magnitude 0x8000000000000000 cannot
    // be converted and then negated; it is returned directly.
    return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}

QStringList keyDropdownEntries(const QString &current)
{
    QStringList entries;
    entries.reserve(int(domain::allKeys().size()) + 1);
    for (const auto &[name, usage] : domain::allKeys())
        entries.append(QString::fromStdString(name));
    if (!entries.contains(current))
        entries.append(current);
    return entries;
}

// Longer names that are neither keypad nor function keys, such as the arrows or a hex name, end up
// in navigation. A lone F is a letter, because the function pattern needs a digit.
KeyGroup keyGroup(const QString &name)
{
    static const QRegularExpression functionKey(QStringLiteral("^F[0-9]{1,2}$"));
    if (name.startsWith(QStringLiteral("Num ")))
        return KeyGroup::keypad;
    if (functionKey.match(name).hasMatch())
        return KeyGroup::function;
    if (name.size() == 1) {
        const QChar c = name.front();
        if (c >= u'A' && c <= u'Z')
            return KeyGroup::letters;
        if (c.isDigit())
            return KeyGroup::digits;
        return KeyGroup::symbols;
    }
    return KeyGroup::navigation;
}

namespace {

// Other names a user may type for a key; English, as the catalog's own names are.
QString searchAliases(const QString &name)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("\u2192 Arrow"), QStringLiteral("right")},
        {QStringLiteral("\u2190 Arrow"), QStringLiteral("left")},
        {QStringLiteral("\u2193 Arrow"), QStringLiteral("down")},
        {QStringLiteral("\u2191 Arrow"), QStringLiteral("up")},
        {QStringLiteral("Esc"), QStringLiteral("escape")},
        {QStringLiteral("Enter"), QStringLiteral("return")},
        {QStringLiteral("Delete"), QStringLiteral("del")},
        {QStringLiteral("Page Up"), QStringLiteral("pgup")},
        {QStringLiteral("Page Down"), QStringLiteral("pgdn")},
        {QStringLiteral("-"), QStringLiteral("minus")},
        {QStringLiteral("="), QStringLiteral("equals")},
        {QStringLiteral(","), QStringLiteral("comma")},
        {QStringLiteral("."), QStringLiteral("period")},
        {QStringLiteral("/"), QStringLiteral("slash")},
        {QStringLiteral("\\"), QStringLiteral("backslash")},
        {QStringLiteral(";"), QStringLiteral("semicolon")},
        {QStringLiteral("'"), QStringLiteral("quote")},
        {QStringLiteral("`"), QStringLiteral("backtick")},
        {QStringLiteral("["), QStringLiteral("bracket")},
        {QStringLiteral("]"), QStringLiteral("bracket")},
    };
    return aliases.value(name);
}

} // namespace

// Names keep catalog order; only best follows the rank. For "up", the up arrow wins through its
// alias (rank 0) over Page Up (rank 2).
KeySearch searchKeys(const QString &query)
{
    const QString wanted = query.trimmed();
    KeySearch result;
    // Ranks: 0 exact, 1 starts with, 2 a word starts with, 3 contains.
    int bestRank = 4;
    for (const auto &[catalogName, usage] : domain::allKeys()) {
        const QString name = QString::fromStdString(catalogName);
        if (wanted.isEmpty()) {
            result.names.append(name);
            continue;
        }
        int rank = 4;
        for (const QString &known : {name, searchAliases(name)}) {
            if (known.isEmpty())
                continue;
            if (known.compare(wanted, Qt::CaseInsensitive) == 0)
                rank = std::min(rank, 0);
            else if (known.startsWith(wanted, Qt::CaseInsensitive))
                rank = std::min(rank, 1);
            else if (known.contains(QLatin1Char(' ') + wanted, Qt::CaseInsensitive))
                rank = std::min(rank, 2);
            else if (known.contains(wanted, Qt::CaseInsensitive))
                rank = std::min(rank, 3);
        }
        if (rank == 4)
            continue;
        result.names.append(name);
        // Strictly less, so the earliest key wins a tie: "page" starts both Page Up and Page Down,
        // and the first one in the catalog stays best.
        if (rank < bestRank) {
            bestRank = rank;
            result.best = name;
        }
    }
    if (wanted.isEmpty() && !result.names.isEmpty())
        result.best = result.names.front();
    return result;
}

// Accepts a whole decimal number with optional sign and surrounding spaces: " +7 " gives 7, while
// "12px" and empty text give nothing.
std::optional<int64_t> readInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch match = integer.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt; // beyond 64 bits
    return int64_t(value);
}

// Counts the boundaries after the start, one per grapheme: an e with a combining accent is one
// character but two UTF-16 units. Empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// An overlong edit to a full text is refused whole, so typing in the middle does not push out the
// last character. Otherwise the result is cut: with limit 8, abc extended to abcdefghijk gives
// abcdefgh.
QString limitTextEdit(const QString &before, const QString &after, int limit)
{
    if (characterCount(after) <= limit)
        return after;
    if (characterCount(before) == limit)
        return before;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, after);
    qsizetype end = 0;
    // The text is known to have more than limit characters here, so the finder does not run off
    // the end.
    for (int i = 0; i < limit; ++i)
        end = finder.toNextBoundary();
    return after.left(end);
}

} // namespace zentile::ui
