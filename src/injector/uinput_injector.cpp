/*
 * Writes keys, buttons and motion as events to a kernel virtual input device. The constructor only
 * checks access and prepares the character table; ready() builds the device, and must have run
 * before anything is written to it. Each key change or motion ends with a sync report, which marks
 * a complete frame for readers. Separately, the layout watch calls setLayout() to replace the
 * table that characters are looked up in.
 */
#include "injector/uinput_injector.h"

#include "injector/session_layout.h"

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

    // Also runs on a half-built device when ready() throws, so either pointer may be null. The
    // virtual device goes before the description it was created from.
    ~Device()
    {
        if (uinput)
            libevdev_uinput_destroy(uinput);
        if (description)
            libevdev_free(description);
    }

    void write(unsigned type, unsigned code, int value)
    {
        // libevdev returns a negative errno value, hence the sign change for strerror().
        const int rc = libevdev_uinput_write_event(uinput, type, code, value);
        if (rc < 0)
            throw NativeCallError(std::string("uinput write failed: ") + std::strerror(-rc));
    }

    void sync() { write(EV_SYN, SYN_REPORT, 0); }
};

UinputInjector::UinputInjector(std::chrono::milliseconds settleTime, QDBusConnection systemBus)
    : m_settleTime(settleTime)
{
    // Opening is the only true test: access() ignores how the device node's ACL treats us.
    const int fd = ::open(kDevicePath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw BackendUnavailable(std::string(kDevicePath) + " cannot be opened: " + std::strerror(errno));
    ::close(fd);
    // Empty names give a table to type with until the watch reports the session's layout.
    m_layout = LayoutKeymap::fromNames({}, &UinputInjector::hasKey);
    // The watch is the last member declared, so it is destroyed first and its handler cannot run
    // on members already gone.
    m_layoutWatch = std::make_unique<SessionLayoutWatch>(std::move(systemBus),
                                                         [this](const LayoutNames &names) { setLayout(names); });
}

bool UinputInjector::hasKey(int evdevCode)
{
    // Searches the same table ready() enables keyboard codes from, so the layout picks only keys
    // the device has. Consumer keys and pointer buttons do not count.
    for (const keymap::KeyboardKey &key : keymap::kKeyboard) {
        if (key.evdevCode == evdevCode)
            return true;
    }
    return false;
}

void UinputInjector::setLayout(const LayoutNames &names)
{
    // Compiled into a local first, so a failure leaves the current table in use.
    std::shared_ptr<const LayoutKeymap> layout = LayoutKeymap::fromNames(names, &UinputInjector::hasKey);
    if (!layout) {
        qCInfo(lcInjector).noquote() << "[Zentile Studio] cannot compile the keyboard layout"
                                     << QString::fromStdString(names.label()) << "; keeping"
                                     << QString::fromStdString(layoutLabel());
        return;
    }
    m_layout = std::move(layout);
    qCInfo(lcInjector).noquote() << "[Zentile Studio] typing characters on the layout"
                                 << QString::fromStdString(m_layout->label());
    // Comes after the replacement, so whoever reacts by reading the layout finds the new one.
    layoutChanged();
}

void UinputInjector::sendCharacter(std::uint32_t keysym, bool down)
{
    // insert() reports true only for a keysym not seen before, which limits the log to one line
    // each, even across layout changes. Keysyms from 0x1000000 up carry the code point as an
    // offset: 0x10020AC is logged as U+20ac, and 0xE9 as U+00e9.
    if (down && m_skipped.insert(keysym).second)
        qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] skipped U+%1: the layout %2 has no key for it")
                                            .arg(keysym < 0x1000000 ? keysym : keysym - 0x1000000, 4, 16, QLatin1Char('0'))
                                            .arg(QString::fromStdString(layoutLabel()));
    throw NativeCallError("the layout has no key for the character");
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
    // Kept in a local until creation succeeds: a throw frees it and leaves m_device empty, so the
    // next call tries again.
    auto device = std::make_unique<Device>();
    device->description = libevdev_new();
    if (!device->description)
        throw NativeCallError("libevdev_new failed");
    libevdev_set_name(device->description, kDeviceName);
    libevdev_set_id_bustype(device->description, BUS_VIRTUAL);
    // Types and codes must be enabled before creation, which fixes what the device can send; the
    // kernel ignores events for codes it was not given.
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

    // In managed mode libevdev opens the uinput node itself and closes it on destroy.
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
    // An axis without movement is left out, and both axes share one frame, so a diagonal arrives
    // as one step. With dx 3 and dy 0, only REL_X 3 and the report are written.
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

// Nothing is buffered here: each write has already gone to the kernel.
void UinputInjector::flush() {}

} // namespace zentile::injector
