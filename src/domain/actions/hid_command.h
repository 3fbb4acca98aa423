#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace zentile::domain {

// One keyboard report: a modifier byte (USB HID boot keyboard layout: Ctrl 1, Shift 2,
// Alt 4, Win 8 for the left-hand keys, right-hand keys in bits 4 to 7) and the keyboard-page
// usages pressed with it. Values are kept as given; nothing checks ranges.
//
// A macro step presses one key, and a long macro has thousands of steps: a single usage is
// held in the report itself, only two or more take memory of their own.
class HidReport
{
public:
    HidReport(int64_t modifiers, std::vector<int64_t> usages)
        : m_modifiers(modifiers)
    {
        if (usages.size() == 1) {
            m_single = usages.front();
            m_hasSingle = true;
        } else {
            m_many = std::move(usages);
        }
    }

    // A report with one usage, made without a list.
    static HidReport oneKey(int64_t modifiers, int64_t usage)
    {
        HidReport report(modifiers);
        report.m_single = usage;
        report.m_hasSingle = true;
        return report;
    }

    int64_t modifiers() const { return m_modifiers; }
    std::span<const int64_t> usages() const
    {
        return m_hasSingle ? std::span<const int64_t>(&m_single, 1) : std::span<const int64_t>(m_many);
    }

private:
    explicit HidReport(int64_t modifiers)
        : m_modifiers(modifiers)
    {
    }

    int64_t m_modifiers;
    int64_t m_single = 0;
    bool m_hasSingle = false;
    std::vector<int64_t> m_many; // none, or two and more
};

// The pause after a macro step that a document leaves out, and that a new step gets.
inline constexpr int64_t kDefaultStepDelayMs = 40;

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
