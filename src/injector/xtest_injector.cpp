#include "injector/xtest_injector.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
// xcb/xkb.h names a struct member "explicit", a C++ keyword.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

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

// A keycode with no key on the layout, lent to one character at a time.
struct SpareKey {
    int keycode = 0;
    xcb_keysym_t keysym = 0; // bound to it now; 0 when free
    bool held = false;
    std::chrono::steady_clock::time_point releasedAt{};
};

// How long a lent keycode keeps its character after the key went up: programs look the
// character up when they handle the key event, which may be a little later.
constexpr std::chrono::milliseconds kSpareRestoreDelay{150};
constexpr std::size_t kMaxSpareKeys = 8;

struct XTestInjector::Connection {
    xcb_connection_t *connection = nullptr;
    std::unique_ptr<QSocketNotifier> readable; // the server sent something
    int minKeycode = 0;
    int maxKeycode = 0;
    int symbolsPerKeycode = 0;
    std::vector<xcb_keysym_t> symbols; // per keycode from minKeycode, symbolsPerKeycode each

    // The server's XKB keymap as a character table: rebuilt when the keymap or the active
    // layout changes, and only then.
    xkb_context *xkb = nullptr;
    std::int32_t keyboardDevice = -1;
    std::uint8_t xkbFirstEvent = 0;
    std::shared_ptr<const LayoutKeymap> layout;
    bool layoutStale = true;
    bool rebuildPosted = false;
    std::function<void()> onLayoutLabel; // the layout's label changed
    std::vector<SpareKey> spares;
    std::unique_ptr<QTimer> restoreTimer;

    ~Connection()
    {
        restoreTimer.reset();
        readable.reset();
        if (connection) {
            // Nothing stays bound: given back, and done by the server before we go.
            if (restoreSpares(true))
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            xcb_flush(connection);
            xcb_disconnect(connection);
        }
        if (xkb)
            xkb_context_unref(xkb);
    }

    bool isSpare(int keycode) const
    {
        for (const SpareKey &spare : spares) {
            if (spare.keycode == keycode)
                return true;
        }
        return false;
    }

    // Round trips to the server: only when the keymap changed.
    void rebuildLayout()
    {
        layoutStale = false;
        if (!xkb || keyboardDevice < 0)
            return;
        const std::string before = layout ? layout->label() : std::string();
        xkb_keymap *keymap = xkb_x11_keymap_new_from_device(xkb, connection, keyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) {
            qCInfo(lcInjector).noquote() << "[Zentile Studio] cannot read the X server's keyboard layout; keys go in by position";
            layout.reset();
        } else {
            xkb_state *state = xkb_x11_state_new_from_device(keymap, connection, keyboardDevice);
            const xkb_layout_index_t group = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
            if (state)
                xkb_state_unref(state);
            // Keys with nothing on them may be lent to characters the layout lacks.
            for (int keycode = std::max(minKeycode, 8); keycode <= std::min(maxKeycode, 255) && spares.size() < kMaxSpareKeys; ++keycode) {
                if (!isSpare(keycode) && xkb_keymap_num_layouts_for_key(keymap, xkb_keycode_t(keycode)) == 0)
                    spares.push_back(SpareKey{keycode});
            }
            layout = std::make_shared<const LayoutKeymap>(
                keymap, group, layoutLabel(group), [this](int evdevCode) {
                    const int keycode = evdevCode + kEvdevToXKeycode;
                    return keycode <= 255 && !isSpare(keycode);
                });
            xkb_keymap_unref(keymap);
        }
        const std::string after = layout ? layout->label() : std::string();
        if (after != before && onLayoutLabel)
            onLayoutLabel();
    }

    // The layout's name as the server was told it (setxkbmap and desktops set the root
    // window's _XKB_RULES_NAMES): rules, model, layouts, variants, options.
    std::string layoutLabel(xkb_layout_index_t group) const
    {
        static const char kAtom[] = "_XKB_RULES_NAMES";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kAtom - 1, kAtom), nullptr);
        if (!atom)
            return {};
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
        std::free(atom);
        if (!property)
            return {};
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(property)),
                               xcb_get_property_value_length(property));
        std::free(property);
        const QList<QByteArray> fields = value.split('\0');
        const auto part = [&](int field) {
            const QList<QByteArray> items = fields.value(field).split(',');
            return items.value(qsizetype(group), items.value(0)).trimmed().toStdString();
        };
        LayoutNames names;
        names.layout = part(2);
        names.variant = part(3);
        return names.label();
    }

    const LayoutKeymap *currentLayout()
    {
        if (layoutStale)
            rebuildLayout();
        return layout.get();
    }

    // Marks the table stale and rebuilds it from the event loop, outside any call.
    void layoutChangedOnServer()
    {
        layoutStale = true;
        if (rebuildPosted || !readable)
            return;
        rebuildPosted = true;
        QTimer::singleShot(0, readable.get(), [this] {
            rebuildPosted = false;
            if (layoutStale)
                rebuildLayout();
        });
    }

    // Whether keycodes first..first+count-1 are all lent keys: the change is our own.
    bool onlySpares(int first, int count) const
    {
        if (count <= 0)
            return false;
        for (int keycode = first; keycode < first + count; ++keycode) {
            if (!isSpare(keycode))
                return false;
        }
        return true;
    }

    void bind(SpareKey &spare, xcb_keysym_t keysym)
    {
        spare.keysym = keysym;
        xcb_change_keyboard_mapping(connection, 1, xcb_keycode_t(spare.keycode), 1, &keysym);
        // The core table must know it too: the key is pressed through it.
        if (spare.keycode >= minKeycode && spare.keycode <= maxKeycode && symbolsPerKeycode > 0) {
            const std::size_t at = std::size_t(spare.keycode - minKeycode) * std::size_t(symbolsPerKeycode);
            for (int level = 0; level < symbolsPerKeycode && at + std::size_t(level) < symbols.size(); ++level)
                symbols[at + std::size_t(level)] = level == 0 ? keysym : 0;
        }
    }

    // Gives lent keycodes back once their key is up and programs had time to read it; all
    // of them (`now`) when the connection ends.
    // True when it gave any back.
    bool restoreSpares(bool now)
    {
        const auto time = std::chrono::steady_clock::now();
        bool waiting = false;
        bool restored = false;
        for (SpareKey &spare : spares) {
            if (spare.keysym == 0)
                continue;
            if (!now && (spare.held || time - spare.releasedAt < kSpareRestoreDelay)) {
                waiting = true;
                continue;
            }
            if (spare.held)
                send(XCB_KEY_RELEASE, std::uint8_t(spare.keycode));
            spare.held = false;
            bind(spare, 0);
            restored = true;
        }
        if (waiting && restoreTimer && !restoreTimer->isActive())
            restoreTimer->start();
        return restored;
    }

    // The keycode lent to `keysym`: the one it already has, else a free one, else the one
    // given back longest ago. 0 when every lent keycode is held.
    int lend(xcb_keysym_t keysym)
    {
        SpareKey *chosen = nullptr;
        for (SpareKey &spare : spares) {
            if (spare.keysym == keysym)
                return spare.keycode;
        }
        for (SpareKey &spare : spares) {
            if (spare.held)
                continue;
            if (spare.keysym == 0) {
                chosen = &spare;
                break;
            }
            if (!chosen || spare.releasedAt < chosen->releasedAt)
                chosen = &spare;
        }
        if (!chosen)
            return 0;
        bind(*chosen, keysym);
        return chosen->keycode;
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
                const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
                if (mapping->request == XCB_MAPPING_KEYBOARD && !onlySpares(mapping->first_keycode, mapping->count)) {
                    loadKeymap();
                    layoutChangedOnServer();
                }
            } else if (xkbFirstEvent != 0 && type == xkbFirstEvent) {
                // XKB events: byte 1 is the kind.
                const std::uint8_t kind = reinterpret_cast<const std::uint8_t *>(event)[1];
                if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_STATE_NOTIFY) {
                    layoutChangedOnServer();
                } else if (kind == XCB_XKB_MAP_NOTIFY) {
                    const auto *map = reinterpret_cast<const xcb_xkb_map_notify_event_t *>(event);
                    if (!onlySpares(map->firstKeySym, map->nKeySyms))
                        layoutChangedOnServer();
                }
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

    // The layout, for typing characters: the server's XKB keymap, followed as it changes.
    if (xkb_x11_setup_xkb_extension(m_x->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_x->xkbFirstEvent, nullptr)) {
        m_x->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        m_x->keyboardDevice = xkb_x11_get_core_keyboard_device_id(m_x->connection);
        constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
            | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
            | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
            | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        // Only a change of the active layout, not every modifier press.
        details.affectState = XCB_XKB_STATE_PART_GROUP_STATE;
        details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
        xcb_xkb_select_events_aux(m_x->connection, xcb_xkb_device_spec_t(m_x->keyboardDevice), kEvents, 0, 0,
                                  kMapParts, kMapParts, &details);
    } else {
        qCInfo(lcInjector).noquote() << "[Zentile Studio] the X server has no XKB extension; keys go in by position";
    }
    m_x->rebuildLayout();
    m_x->restoreTimer = std::make_unique<QTimer>();
    m_x->restoreTimer->setSingleShot(true);
    m_x->restoreTimer->setInterval(kSpareRestoreDelay);
    QObject::connect(m_x->restoreTimer.get(), &QTimer::timeout, m_x->restoreTimer.get(), [x = m_x.get()] {
        x->restoreSpares(false);
        xcb_flush(x->connection);
    });

    // The connection is read only when the server has written to it.
    m_x->readable = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x->connection), QSocketNotifier::Read);
    Connection *x = m_x.get();
    QObject::connect(m_x->readable.get(), &QSocketNotifier::activated, m_x->readable.get(),
                     [x] { x->handleEvents(true); });
    // The table may be rebuilt within a call: the news goes out from the event loop.
    m_x->onLayoutLabel = [this] { QTimer::singleShot(0, m_x->readable.get(), [this] { layoutChanged(); }); };

    // Key positions rely on evdev keycodes; say so when the server uses another numbering.
    if (!usesEvdevKeycodes(name.constData()))
        qCInfo(lcInjector).noquote() << "[Zentile Studio] the X server does not use evdev keycodes;"
                                        " injected keys may land on other positions";
}

XTestInjector::~XTestInjector() = default;

const LayoutKeymap *XTestInjector::layout()
{
    return m_x->currentLayout();
}

void XTestInjector::sendCharacter(std::uint32_t keysym, bool down)
{
    if (down) {
        const int keycode = m_x->lend(xcb_keysym_t(keysym));
        if (keycode == 0)
            throw NativeCallError("no spare key left for the character " + QString::number(keysym, 16).toStdString());
        m_x->send(XCB_KEY_PRESS, std::uint8_t(keycode));
        for (SpareKey &spare : m_x->spares) {
            if (spare.keycode == keycode)
                spare.held = true;
        }
        return;
    }
    for (SpareKey &spare : m_x->spares) {
        if (spare.keysym == keysym && spare.held) {
            m_x->send(XCB_KEY_RELEASE, std::uint8_t(spare.keycode));
            spare.held = false;
            spare.releasedAt = std::chrono::steady_clock::now();
            m_x->restoreTimer->start();
            return;
        }
    }
    // Not held: its press failed, or the connection restored it already.
}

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
