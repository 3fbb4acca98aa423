#pragma once

#include "injector/native_injector.h"

#include <string>

namespace zentile::injector {

// Stands in when no backend could be opened: every call fails with the reason, which the
// receiver swallows, so the studio runs on without injecting anything.
class UnavailableInjector final : public NativeInjector
{
public:
    explicit UnavailableInjector(std::string reason);

    std::string_view name() const override { return "unavailable"; }
    const std::string &reason() const { return m_reason; }

    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> keyUp(int usage, int modifiers) override;
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> consumerUp(int usage) override;
    QCoro::Task<> mouseMove(int dx, int dy) override;
    QCoro::Task<> mouseButton(int button, bool down) override;

private:
    QCoro::Task<> fail() const;

    std::string m_reason;
};

} // namespace zentile::injector
