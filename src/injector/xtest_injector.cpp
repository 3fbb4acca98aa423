#include "injector/xtest_injector.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

// Xlib defines macros (Bool, Status, None, KeyPress, ...) that break Qt headers: include last.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace zentile::injector {

static_assert(keymap::consumerKey(0xCD)->keysym == XF86XK_AudioPlay);
static_assert(keymap::consumerKey(0xB1)->keysym == XF86XK_AudioPause);
static_assert(keymap::consumerKey(0xB5)->keysym == XF86XK_AudioNext);
static_assert(keymap::consumerKey(0xB6)->keysym == XF86XK_AudioPrev);
static_assert(keymap::consumerKey(0xB7)->keysym == XF86XK_AudioStop);
static_assert(keymap::consumerKey(0xB3)->keysym == XF86XK_AudioForward);
static_assert(keymap::consumerKey(0xB4)->keysym == XF86XK_AudioRewind);
static_assert(keymap::consumerKey(0xB2)->keysym == XF86XK_AudioRecord);
static_assert(keymap::consumerKey(0xB8)->keysym == XF86XK_Eject);
static_assert(keymap::consumerKey(0xE2)->keysym == XF86XK_AudioMute);
static_assert(keymap::consumerKey(0xE9)->keysym == XF86XK_AudioRaiseVolume);
static_assert(keymap::consumerKey(0xEA)->keysym == XF86XK_AudioLowerVolume);
static_assert(keymap::consumerKey(0x6F)->keysym == XF86XK_MonBrightnessUp);
static_assert(keymap::consumerKey(0x70)->keysym == XF86XK_MonBrightnessDown);
static_assert(keymap::consumerKey(0x32)->keysym == XF86XK_Sleep);
static_assert(keymap::consumerKey(0x183)->keysym == XF86XK_AudioMedia);
static_assert(keymap::consumerKey(0x18A)->keysym == XF86XK_Mail);
static_assert(keymap::consumerKey(0x192)->keysym == XF86XK_Calculator);
static_assert(keymap::consumerKey(0x194)->keysym == XF86XK_MyComputer);
static_assert(keymap::consumerKey(0x196)->keysym == XF86XK_WWW);
static_assert(keymap::consumerKey(0x221)->keysym == XF86XK_Search);
static_assert(keymap::consumerKey(0x223)->keysym == XF86XK_HomePage);
static_assert(keymap::consumerKey(0x224)->keysym == XF86XK_Back);
static_assert(keymap::consumerKey(0x225)->keysym == XF86XK_Forward);
static_assert(keymap::consumerKey(0x226)->keysym == XF86XK_Stop);
static_assert(keymap::consumerKey(0x227)->keysym == XF86XK_Refresh);
static_assert(keymap::consumerKey(0x22A)->keysym == XF86XK_Favorites);

namespace {

// Linux input codes and X keycodes of the evdev keymaps are 8 apart.
constexpr int kEvdevToXKeycode = 8;

// The XTEST extension's FakeInput request, as the protocol lays it out (36 bytes). It is
// sent on an XCB connection of our own: unlike Xlib's XFlush, which also reads the socket
// for events each time, xcb_flush only writes, and events are read when the server has
// sent some.
xcb_extension_t s_xtestExtension = {"XTEST", 0};
constexpr std::uint8_t kFakeInput = 2;
struct FakeInputRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint8_t type;
    std::uint8_t detail;
    std::uint8_t pad0[2];
    std::uint32_t time;
    xcb_window_t root;
    std::uint8_t pad1[8];
    std::int16_t rootX;
    std::int16_t rootY;
    std::uint8_t pad2[7];
    std::uint8_t deviceId;
};
static_assert(sizeof(FakeInputRequest) == 36);

// Whether the server's key names put HOME where the evdev numbering has it. Asked once,
// on a short Xlib connection: the answer only decides a line in the log.
bool usesEvdevKeycodes(const char *displayName)
{
    Display *display = XOpenDisplay(displayName);
    if (!display)
        return true;
    bool evdev = true;
    if (XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd)) {
        const int home = *keymap::evdevCodeForUsage(0x4A) + kEvdevToXKeycode;
        if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys
            && home <= xkb->max_key_code
            && QByteArray(xkb->names->keys[home].name, XkbKeyNameLength) != QByteArray("HOME", 4))
            evdev = false;
        XkbFreeKeyboard(xkb, 0, True);
    }
    XCloseDisplay(display);
    return evdev;
}

} // namespace

struct XTestInjector::Connection {
    xcb_connection_t *connection = nullptr;
    std::unique_ptr<QSocketNotifier> readable; // the server sent something
    int minKeycode = 0;
    int maxKeycode = 0;
    int symbolsPerKeycode = 0;
    std::vector<xcb_keysym_t> symbols; // per keycode from minKeycode, symbolsPerKeycode each

    ~Connection()
    {
        readable.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    void loadKeymap()
    {
        const int count = maxKeycode - minKeycode + 1;
        const xcb_get_keyboard_mapping_cookie_t cookie =
            xcb_get_keyboard_mapping(connection, xcb_keycode_t(minKeycode), std::uint8_t(count));
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
        symbols.clear();
        symbolsPerKeycode = 0;
        if (!reply)
            return;
        symbolsPerKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t *first = xcb_get_keyboard_mapping_keysyms(reply);
        symbols.assign(first, first + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }

    bool isMapped(int keycode) const
    {
        if (keycode < minKeycode || keycode > maxKeycode)
            return false;
        const std::size_t at = std::size_t(keycode - minKeycode) * std::size_t(symbolsPerKeycode);
        for (int level = 0; level < symbolsPerKeycode && at + std::size_t(level) < symbols.size(); ++level) {
            if (symbols[at + std::size_t(level)] != NoSymbol)
                return true;
        }
        return false;
    }

    // The first keycode that gives the symbol, level by level as Xlib looks; 0 for none.
    int keycodeOf(xcb_keysym_t symbol) const
    {
        for (int level = 0; level < symbolsPerKeycode; ++level) {
            for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
                const std::size_t at = std::size_t(keycode - minKeycode) * std::size_t(symbolsPerKeycode) + std::size_t(level);
                if (at < symbols.size() && symbols[at] == symbol)
                    return keycode;
            }
        }
        return 0;
    }

    void send(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0)
    {
        if (xcb_connection_has_error(connection))
            throw NativeCallError("the connection to the X server is lost");
        FakeInputRequest request{};
        request.type = type;
        request.detail = detail;
        request.rootX = x;
        request.rootY = y;
        static const xcb_protocol_request_t kind = {2, &s_xtestExtension, kFakeInput, 1};
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(connection, 0, parts + 2, &kind);
    }

    // What the server sent us unasked: a keymap change must reach our table; errors of
    // our requests are logged and dropped. `read` also reads the socket; otherwise only
    // what XCB has already read is looked at, with no system call.
    void handleEvents(bool read)
    {
        while (xcb_generic_event_t *event = read ? xcb_poll_for_event(connection) : xcb_poll_for_queued_event(connection)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == 0) {
                const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
                qCDebug(lcInjector) << "X error on the injection connection: code" << error->error_code << "request"
                                    << error->major_code << error->minor_code;
            } else if (type == XCB_MAPPING_NOTIFY) {
                if (reinterpret_cast<const xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_KEYBOARD)
                    loadKeymap();
            }
            std::free(event);
        }
    }
};

XTestInjector::XTestInjector(const char *displayName)
    : m_x(std::make_unique<Connection>())
{
    const QByteArray name = displayName ? QByteArray(displayName) : qgetenv("DISPLAY");
    if (name.isEmpty())
        throw BackendUnavailable("no X display (DISPLAY is not set)");
    m_x->connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(m_x->connection))
        throw BackendUnavailable("cannot open X display " + name.toStdString());
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_x->connection, &s_xtestExtension);
    if (!xtest || !xtest->present)
        throw BackendUnavailable("the X server has no XTEST extension");

    const xcb_setup_t *setup = xcb_get_setup(m_x->connection);
    m_x->minKeycode = setup->min_keycode;
    m_x->maxKeycode = setup->max_keycode;
    m_x->loadKeymap();

    // The connection is read only when the server has written to it.
    m_x->readable = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x->connection), QSocketNotifier::Read);
    Connection *x = m_x.get();
    QObject::connect(m_x->readable.get(), &QSocketNotifier::activated, m_x->readable.get(),
                     [x] { x->handleEvents(true); });

    // Key positions rely on evdev keycodes; say so when the server uses another numbering.
    if (!usesEvdevKeycodes(name.constData()))
        qCInfo(lcInjector).noquote() << "[Zentile Studio] the X server does not use evdev keycodes;"
                                        " injected keys may land on other positions";
}

XTestInjector::~XTestInjector() = default;

void XTestInjector::sendKey(int evdevCode, bool down)
{
    const int keycode = evdevCode + kEvdevToXKeycode;
    if (!m_x->isMapped(keycode))
        throw NativeCallError("X keycode " + std::to_string(keycode) + " is not in the server's keymap");
    m_x->send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(keycode));
}

void XTestInjector::sendConsumer(const keymap::ConsumerKey &key, bool down)
{
    int keycode = m_x->keycodeOf(xcb_keysym_t(key.keysym));
    if (keycode == 0 && m_x->isMapped(key.evdevCode + kEvdevToXKeycode))
        keycode = key.evdevCode + kEvdevToXKeycode;
    if (keycode == 0)
        throw NativeCallError("the X server's keymap has no key for consumer usage "
                              + QString::number(key.usage, 16).toStdString());
    m_x->send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(keycode));
}

void XTestInjector::sendMotion(int dx, int dy)
{
    // Relative motion: detail 1.
    m_x->send(XCB_MOTION_NOTIFY, 1, std::int16_t(dx), std::int16_t(dy));
}

void XTestInjector::sendButton(const keymap::PointerButton &button, bool down)
{
    m_x->send(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, std::uint8_t(button.x11Button));
}

void XTestInjector::flush()
{
    xcb_flush(m_x->connection);
    m_x->handleEvents(false); // what XCB read while writing
}

} // namespace zentile::injector
