#pragma once

#include "injector/key_code_injector.h"

#include <QDBusConnection>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>

namespace zentile::injector {

// Injects through a virtual input device of the kernel (/dev/uinput, via libevdev): works in
// Wayland sessions and on consoles, where XTest does not reach. The device is created on
// first use and then given a moment to be picked up by the desktop before its first event.
// Pointer buttons: 1 left, 2 right, 3 middle, 4 back (side), 5 forward (extra). Motion is
// relative, in device units (the desktop's pointer speed applies). In character mode the
// characters are found on the session's layout (systemd-localed's, compiled with
// libxkbcommon; until it answers, libxkbcommon's default); a character the layout lacks is
// skipped, with one log line per character. The receiver's thread.
class UinputInjector final : public KeyCodeInjector
{
public:
    static constexpr std::chrono::milliseconds kDefaultSettleTime{250};
    static constexpr const char *kDevicePath = "/dev/uinput";
    static constexpr const char *kDeviceName = "Zentile Studio virtual input";

    // Throws BackendUnavailable when this process cannot open /dev/uinput for writing.
    // The session's layout is asked of localed on `systemBus`.
    explicit UinputInjector(std::chrono::milliseconds settleTime = kDefaultSettleTime,
                            QDBusConnection systemBus = QDBusConnection::systemBus());
    ~UinputInjector() override;

    // Types characters as on this layout from now on (localed's choice until it changes).
    void setLayout(const LayoutNames &names);
    // Whether the virtual device has the key of this Linux input code.
    static bool hasKey(int evdevCode);

    std::string_view name() const override { return "uinput"; }
    // Whether the virtual device exists yet.
    bool hasDevice() const;
    // Once the device is up, nothing is waited for.
    bool keyCallsAreImmediate() const override { return hasDevice(); }

    void flush() override;

protected:
    QCoro::Task<> ready() override;
    void sendKey(int evdevCode, bool down) override;
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override;
    void sendMotion(int dx, int dy) override;
    void sendButton(const keymap::PointerButton &button, bool down) override;
    const LayoutKeymap *layout() override { return m_layout.get(); }
    void sendCharacter(std::uint32_t keysym, bool down) override;

private:
    struct Device; // libevdev state, kept out of this header
    std::unique_ptr<Device> m_device;
    std::chrono::milliseconds m_settleTime;
    std::shared_ptr<const LayoutKeymap> m_layout;
    std::set<std::uint32_t> m_skipped; // characters whose skip was logged
    std::unique_ptr<QObject> m_layoutWatch;
};

} // namespace zentile::injector
