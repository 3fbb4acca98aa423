#include "ui/editor/key_names.h"

#include "domain/layers/key_catalog.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <limits>

namespace zentile::ui {

QString _nameForUsage(std::optional<int64_t> usage, const QString &fallback)
{
    return QString::fromStdString(domain::keyNameForUsage(usage, fallback.toStdString()));
}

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
    const quint64 magnitude = match.captured(2).toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    const bool negative = !match.captured(1).isEmpty();
    constexpr quint64 maxPositive = quint64(std::numeric_limits<int64_t>::max());
    if (!negative)
        return magnitude <= maxPositive ? int64_t(magnitude) : fallback;
    if (magnitude > maxPositive + 1)
        return fallback;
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

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString limitTextEdit(const QString &before, const QString &after, int limit)
{
    if (characterCount(after) <= limit)
        return after;
    if (characterCount(before) == limit)
        return before;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, after);
    qsizetype end = 0;
    for (int i = 0; i < limit; ++i)
        end = finder.toNextBoundary();
    return after.left(end);
}

} // namespace zentile::ui
