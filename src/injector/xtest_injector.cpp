#include "injector/xtest_injector.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <memory>

#include <string>
#include <vector>

// Xlib defines macros (Bool, Status, None, KeyPress, ...) that break Qt headers: include last.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

// Xlib's default error handler ends the process. Errors on our own connections are logged
// and dropped; everything else still goes to whichever handler was installed before.
std::vector<Display *> s_ownDisplays;
XErrorHandler s_previousHandler = nullptr;

int onXError(Display *display, XErrorEvent *event)
{
    for (Display *own : s_ownDisplays) {
        if (own == display) {
            char text[128] = {};
            XGetErrorText(display, event->error_code, text, sizeof text);
            qCDebug(lcInjector) << "X error on the injection connection:" << text;
            return 0;
        }
    }
    return s_previousHandler ? s_previousHandler(display, event) : 0;
}

} // namespace

struct XTestInjector::Connection {
    Display *display = nullptr;
    std::unique_ptr<QSocketNotifier> readable; // the server sent something
    int minKeycode = 0;
    int maxKeycode = 0;
    std::vector<bool> mapped; // per keycode: the server's keymap gives it a symbol

    void loadKeymap()
    {
        mapped.assign(std::size_t(maxKeycode) + 1, false);
        int perKeycode = 0;
        const int count = maxKeycode - minKeycode + 1;
        KeySym *symbols = XGetKeyboardMapping(display, KeyCode(minKeycode), count, &perKeycode);
        if (!symbols)
            return;
        for (int i = 0; i < count; ++i) {
            for (int level = 0; level < perKeycode; ++level) {
                if (symbols[i * perKeycode + level] != NoSymbol) {
                    mapped[std::size_t(minKeycode + i)] = true;
                    break;
                }
            }
        }
        XFree(symbols);
    }

    bool isMapped(int keycode) const
    {
        return keycode >= minKeycode && keycode <= maxKeycode && mapped[std::size_t(keycode)];
    }

    // Handles what the server sent us unasked and Xlib has already read; a keymap change
    // must reach our table. Makes no system call.
    void handleQueued()
    {
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                loadKeymap();
            }
        }
    }
};

XTestInjector::XTestInjector(const char *displayName)
    : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(displayName);
    if (!m_x->display) {
        const QByteArray name = displayName ? QByteArray(displayName) : qgetenv("DISPLAY");
        throw BackendUnavailable(name.isEmpty() ? "no X display (DISPLAY is not set)"
                                                : "cannot open X display " + name.toStdString());
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_x->display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(m_x->display);
        throw BackendUnavailable("the X server has no XTEST extension");
    }
    if (s_ownDisplays.empty())
        s_previousHandler = XSetErrorHandler(onXError);
    s_ownDisplays.push_back(m_x->display);

    XDisplayKeycodes(m_x->display, &m_x->minKeycode, &m_x->maxKeycode);
    m_x->loadKeymap();

    // The connection is read only when the server has written to it.
    m_x->readable = std::make_unique<QSocketNotifier>(ConnectionNumber(m_x->display), QSocketNotifier::Read);
    Connection *x = m_x.get();
    QObject::connect(m_x->readable.get(), &QSocketNotifier::activated, m_x->readable.get(), [x] {
        XEventsQueued(x->display, QueuedAfterReading);
        x->handleQueued();
    });

    // Key positions rely on evdev keycodes; say so when the server uses another numbering.
    if (XkbDescPtr xkb = XkbGetMap(m_x->display, 0, XkbUseCoreKbd)) {
        const int home = *keymap::evdevCodeForUsage(0x4A) + kEvdevToXKeycode;
        if (XkbGetNames(m_x->display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys
            && home <= xkb->max_key_code
            && QByteArray(xkb->names->keys[home].name, XkbKeyNameLength) != QByteArray("HOME", 4))
            qCInfo(lcInjector).noquote() << "[Zentile Studio] the X server does not use evdev keycodes;"
                                            " injected keys may land on other positions";
        XkbFreeKeyboard(xkb, 0, True);
    }
}

XTestInjector::~XTestInjector()
{
    m_x->readable.reset();
    std::erase(s_ownDisplays, m_x->display);
    if (s_ownDisplays.empty())
        XSetErrorHandler(s_previousHandler);
    XCloseDisplay(m_x->display);
}

void XTestInjector::sendKey(int evdevCode, bool down)
{
    const int keycode = evdevCode + kEvdevToXKeycode;
    if (!m_x->isMapped(keycode))
        throw NativeCallError("X keycode " + std::to_string(keycode) + " is not in the server's keymap");
    XTestFakeKeyEvent(m_x->display, unsigned(keycode), down ? True : False, CurrentTime);
}

void XTestInjector::sendConsumer(const keymap::ConsumerKey &key, bool down)
{
    int keycode = XKeysymToKeycode(m_x->display, KeySym(key.keysym));
    if (keycode == 0 && m_x->isMapped(key.evdevCode + kEvdevToXKeycode))
        keycode = key.evdevCode + kEvdevToXKeycode;
    if (keycode == 0)
        throw NativeCallError("the X server's keymap has no key for consumer usage "
                              + QString::number(key.usage, 16).toStdString());
    XTestFakeKeyEvent(m_x->display, unsigned(keycode), down ? True : False, CurrentTime);
}

void XTestInjector::sendMotion(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(m_x->display, dx, dy, CurrentTime);
}

void XTestInjector::sendButton(const keymap::PointerButton &button, bool down)
{
    XTestFakeButtonEvent(m_x->display, button.x11Button, down ? True : False, CurrentTime);
}

void XTestInjector::flush()
{
    XFlush(m_x->display);
    m_x->handleQueued(); // what Xlib read while writing
}

} // namespace zentile::injector
