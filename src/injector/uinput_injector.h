#pragma once

#include "injector/key_code_injector.h"

#include <chrono>
#include <memory>

namespace zentile::injector {

// Injects through a virtual input device of the kernel (/dev/uinput, via libevdev): works in
// Wayland sessions and on consoles, where XTest does not reach. The device is created on
// first use and then given a moment to be picked up by the desktop before its first event.
// Pointer buttons: 1 left, 2 right, 3 middle, 4 back (side), 5 forward (extra). Motion is
// relative, in device units (the desktop's pointer speed applies). GUI thread.
class UinputInjector final : public KeyCodeInjector
{
public:
    static constexpr std::chrono::milliseconds kDefaultSettleTime{250};
    static constexpr const char *kDevicePath = "/dev/uinput";
    static constexpr const char *kDeviceName = "Zentile Studio virtual input";

    // Throws BackendUnavailable when this process cannot open /dev/uinput for writing.
    explicit UinputInjector(std::chrono::milliseconds settleTime = kDefaultSettleTime);
    ~UinputInjector() override;

    std::string_view name() const override { return "uinput"; }
    // Whether the virtual device exists yet.
    bool hasDevice() const;

    void flush() override;

protected:
    QCoro::Task<> ready() override;
    void sendKey(int evdevCode, bool down) override;
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override;
    void sendMotion(int dx, int dy) override;
    void sendButton(const keymap::PointerButton &button, bool down) override;

private:
    struct Device; // libevdev state, kept out of this header
    std::unique_ptr<Device> m_device;
    std::chrono::milliseconds m_settleTime;
};

} // namespace zentile::injector
