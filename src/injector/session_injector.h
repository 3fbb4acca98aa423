#pragma once

#include "injector/native_injector_factory.h"

#include <functional>
#include <memory>

namespace zentile::injector {

// The injector for this desktop session: the backend chooseInputBackend() picked, replaced
// by the next one in the order when it is lost (the desktop closed the portal session, or
// the user refused it), with a log line saying so. Its status tells how far input reaches;
// reprobe() chooses again from the top (the user allowed the portal again, added the udev
// rule, ...) and prepares what it chose at once. While the desktop asks for the portal's
// permission the status is Waiting, with the presses dropped meanwhile; when the desktop
// stops a running portal session it is Stopped, over the fallback. Calls already running
// finish on the backend they started on. The key mode goes to every backend it uses; the
// status names the layout keys are typed on and follows its changes. The receiver's thread.
class SessionInjector final : public NativeInjector
{
public:
    using StatusListener = std::function<void(const InputStatus &status)>;

    explicit SessionInjector(InputEnvironment environment);
    ~SessionInjector() override;

    std::string_view name() const override { return m_backend->name(); }
    const InputStatus &status() const { return m_status; }
    // Called after every change of status().
    void setStatusListener(StatusListener listener);
    void reprobe();

    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> keyUp(int usage, int modifiers) override;
    bool keyCallsAreImmediate() const override { return m_backend->keyCallsAreImmediate(); }
    void keyDownNow(int usage, int modifiers) override { m_backend->keyDownNow(usage, modifiers); }
    void keyUpNow(int usage, int modifiers) override { m_backend->keyUpNow(usage, modifiers); }
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> consumerUp(int usage) override;
    QCoro::Task<> mouseMove(int dx, int dy) override;
    QCoro::Task<> mouseButton(int button, bool down) override;
    void flush() override;
    Permission permission() const override { return m_backend->permission(); }
    void prepare() override;
    int droppedWhileAsking() const override { return m_backend->droppedWhileAsking(); }
    void setKeyMode(KeyMode mode) override;
    KeyMode keyMode() const { return m_mode; }
    std::string layoutLabel() const override { return m_backend->layoutLabel(); }

private:
    void use(InputBackendChoice choice);
    void onLost(Loss loss, const std::string &reason);
    // Follows the backend's permission: Waiting while the desktop asks, Full once granted.
    void onBackendChanged();
    InputStatus withPermission(InputStatus status) const;

    InputEnvironment m_environment;
    std::shared_ptr<NativeInjector> m_backend; // shared with the calls running on it
    InputStatus m_status;
    StatusListener m_listener;
    KeyMode m_mode = KeyMode::Characters;
    std::shared_ptr<bool> m_alive; // checked by loss handlers that outlive this injector
};

} // namespace zentile::injector
