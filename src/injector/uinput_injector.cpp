#include "injector/uinput_injector.h"

#include <QCoro/QCoroTimer>

#include <cstring>
#include <string>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <fcntl.h>
#include <unistd.h>

namespace zentile::injector {

struct UinputInjector::Device {
    libevdev *description = nullptr;
    libevdev_uinput *uinput = nullptr;

    ~Device()
    {
        if (uinput)
            libevdev_uinput_destroy(uinput);
        if (description)
            libevdev_free(description);
    }

    void write(unsigned type, unsigned code, int value)
    {
        const int rc = libevdev_uinput_write_event(uinput, type, code, value);
        if (rc < 0)
            throw NativeCallError(std::string("uinput write failed: ") + std::strerror(-rc));
    }

    void sync() { write(EV_SYN, SYN_REPORT, 0); }
};

UinputInjector::UinputInjector(std::chrono::milliseconds settleTime)
    : m_settleTime(settleTime)
{
    // Opening is the only true test: access() ignores how the device node's ACL treats us.
    const int fd = ::open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw BackendUnavailable(std::string(kDevicePath) + " cannot be opened: " + std::strerror(errno));
    ::close(fd);
}

UinputInjector::~UinputInjector() = default;

bool UinputInjector::hasDevice() const
{
    return m_device && m_device->uinput;
}

QCoro::Task<> UinputInjector::ready()
{
    if (m_device)
        co_return;
    auto device = std::make_unique<Device>();
    device->description = libevdev_new();
    if (!device->description)
        throw NativeCallError("libevdev_new failed");
    libevdev_set_name(device->description, kDeviceName);
    libevdev_set_id_bustype(device->description, BUS_VIRTUAL);
    libevdev_enable_event_type(device->description, EV_KEY);
    for (const keymap::KeyboardKey &key : keymap::kKeyboard)
        libevdev_enable_event_code(device->description, EV_KEY, key.evdevCode, nullptr);
    for (const keymap::ConsumerKey &key : keymap::kConsumer)
        libevdev_enable_event_code(device->description, EV_KEY, key.evdevCode, nullptr);
    for (const keymap::PointerButton &button : keymap::kPointerButtons)
        libevdev_enable_event_code(device->description, EV_KEY, button.evdevCode, nullptr);
    libevdev_enable_event_type(device->description, EV_REL);
    libevdev_enable_event_code(device->description, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(device->description, EV_REL, REL_Y, nullptr);

    const int rc = libevdev_uinput_create_from_device(device->description, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                                      &device->uinput);
    if (rc < 0)
        throw NativeCallError(std::string("cannot create the uinput device: ") + std::strerror(-rc));
    m_device = std::move(device);
    qCInfo(lcInjector).noquote() << "[Zentile Studio] virtual input device created:"
                                 << libevdev_uinput_get_devnode(m_device->uinput);
    // The desktop opens a new device only after udev announced it; events before are lost.
    co_await QCoro::sleepFor(m_settleTime);
}

void UinputInjector::sendKey(int evdevCode, bool down)
{
    m_device->write(EV_KEY, unsigned(evdevCode), down ? 1 : 0);
    m_device->sync(); // one key per frame keeps modifier-then-key order for every reader
}

void UinputInjector::sendConsumer(const keymap::ConsumerKey &key, bool down)
{
    sendKey(key.evdevCode, down);
}

void UinputInjector::sendMotion(int dx, int dy)
{
    if (dx != 0)
        m_device->write(EV_REL, REL_X, dx);
    if (dy != 0)
        m_device->write(EV_REL, REL_Y, dy);
    m_device->sync();
}

void UinputInjector::sendButton(const keymap::PointerButton &button, bool down)
{
    sendKey(button.evdevCode, down);
}

void UinputInjector::flush() {}

} // namespace zentile::injector
