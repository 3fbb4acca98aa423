#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zentile::domain {

// One keyboard report: a modifier byte (USB HID boot keyboard layout: Ctrl 1, Shift 2,
// Alt 4, Win 8 for the left-hand keys, right-hand keys in bits 4 to 7) and the keyboard-page
// usages pressed with it. Values are kept as given; nothing checks ranges.
class HidReport
{
public:
    HidReport(int64_t modifiers, std::vector<int64_t> usages)
        : m_modifiers(modifiers)
        , m_usages(std::move(usages))
    {
    }

    int64_t modifiers() const { return m_modifiers; }
    const std::vector<int64_t> &usages() const { return m_usages; }

private:
    int64_t m_modifiers;
    std::vector<int64_t> m_usages;
};

// One timed step of a macro: the report to send, then a pause in milliseconds.
class MacroStep
{
public:
    MacroStep(HidReport report, int64_t delayAfterMs)
        : m_report(std::move(report))
        , m_delayAfterMs(delayAfterMs)
    {
    }

    const HidReport &report() const { return m_report; }
    int64_t delayAfterMs() const { return m_delayAfterMs; }

private:
    HidReport m_report;
    int64_t m_delayAfterMs;
};

} // namespace zentile::domain
