// Typing characters on a German and a French X11 layout, as setxkbmap sets them, through the
// XTest backend: what a text field receives, which shortcut a widget sees, that the layout
// is followed when it changes, and that a keycode lent to a missing character is given back.
// Runs on an Xvfb of its own, started with -noreset: otherwise the server resets its keymap
// whenever its last client leaves, and setxkbmap's layout is gone before the test connects.
#include "injector/xtest_injector.h"
#include "task_runner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

using namespace zentile;
using namespace zentile::injector;

namespace {

// Remembers the key events that reach it, as "Ctrl+Z".
class ShortcutProbe : public QWidget
{
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift || event->key() == Qt::Key_AltGr)
            return;
        keys << QKeySequence(event->keyCombination()).toString();
    }
};

void showFocused(QWidget &widget)
{
    widget.setGeometry(100, 100, 300, 120);
    widget.show();
    widget.activateWindow(); // no window manager: the window takes the focus itself
    widget.setFocus();
}

// The keycodes whose core mapping gives `keysym`, asked of the server.
QList<int> keycodesOf(xcb_keysym_t keysym)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, std::uint8_t(count)), nullptr);
    QList<int> keycodes;
    if (reply) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply); ++i) {
            const int keycode = setup->min_keycode + i / reply->keysyms_per_keycode;
            if (symbols[i] == keysym && !keycodes.contains(keycode))
                keycodes << keycode;
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return keycodes;
}

pid_t s_server = 0;

} // namespace

class LayoutX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesWhatTheKeysShow_data();
    void typesWhatTheKeysShow();
    void shortcutsKeepTheirMeaning_data();
    void shortcutsKeepTheirMeaning();
    void lentKeycodeIsGivenBack();

private:
    void useLayout(const QString &layout);
    void type(const QStringList &script);

    std::unique_ptr<XTestInjector> m_injector;
    int m_layoutChanges = 0;
};

void LayoutX11Test::initTestCase()
{
    m_injector = std::make_unique<XTestInjector>();
    m_injector->setLayoutHandler([this] { ++m_layoutChanges; });
}

void LayoutX11Test::cleanupTestCase()
{
    m_injector.reset();
}

void LayoutX11Test::useLayout(const QString &layout)
{
    if (QString::fromStdString(m_injector->layoutLabel()) == layout)
        return;
    const int changes = m_layoutChanges;
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {layout}), 0);
    // The injector learns it from the server's notification, then tells its handler.
    QTRY_VERIFY(m_layoutChanges > changes);
    QCOMPARE(QString::fromStdString(m_injector->layoutLabel()), layout);
}

// "down usage modifiers" / "up usage modifiers", "positions" / "characters".
void LayoutX11Test::type(const QStringList &script)
{
    for (const QString &line : script) {
        const QStringList parts = line.split(' ');
        if (parts[0] == "positions" || parts[0] == "characters") {
            m_injector->setKeyMode(parts[0] == "positions" ? KeyMode::Positions : KeyMode::Characters);
            continue;
        }
        const int usage = parts[1].toInt(nullptr, 16);
        const int modifiers = parts[2].toInt();
        QCOMPARE(injector::testing::failureOf(parts[0] == "down" ? m_injector->keyDown(usage, modifiers)
                                                                  : m_injector->keyUp(usage, modifiers)),
                 QString());
        m_injector->flush();
    }
    m_injector->setKeyMode(KeyMode::Characters);
}

void LayoutX11Test::typesWhatTheKeysShow_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("script"); // usages in hex
    QTest::addColumn<QString>("text");
    QTest::newRow("de z") << "de" << QStringList{"down 1D 0", "up 1D 0"} << "z";
    QTest::newRow("de @ and minus") << "de" << QStringList{"down 1F 2", "up 1F 2", "down 2D 0", "up 2D 0"} << "@-";
    QTest::newRow("de [ ] and ~ with AltGr")
        << "de" << QStringList{"down 2F 0", "up 2F 0", "down 30 0", "up 30 0", "down 35 2", "up 35 2"} << "[]~";
    // ^ and ` are dead keys on de: they go in on a lent keycode, not through the dead key.
    QTest::newRow("de ^ and ` without their dead keys")
        << "de" << QStringList{"down 23 2", "up 23 2", "down 35 0", "up 35 0", "down 04 0", "up 04 0"} << "^`a";
    QTest::newRow("de by position") << "de" << QStringList{"positions", "down 1D 0", "up 1D 0", "down 2D 0", "up 2D 0"}
                                   << QString::fromUtf8("y\u00DF");
    QTest::newRow("de @ held while the next key goes down")
        << "de" << QStringList{"down 1F 2", "down 04 0", "up 1F 2", "up 04 0"} << "@a";
    QTest::newRow("fr a, w and digits")
        << "fr" << QStringList{"down 04 0", "up 04 0", "down 1A 0", "up 1A 0", "down 1E 0", "up 1E 0", "down 27 0", "up 27 0"}
        << "aw10";
    QTest::newRow("fr Meeting 10:30")
        << "fr"
        << QStringList{"down 10 2", "up 10 2", "down 08 0", "up 08 0", "down 08 0", "up 08 0", "down 17 0", "up 17 0",
                       "down 0C 0", "up 0C 0", "down 11 0", "up 11 0", "down 0A 0", "up 0A 0", "down 2C 0", "up 2C 0",
                       "down 1E 0", "up 1E 0", "down 27 0", "up 27 0", "down 33 2", "up 33 2", "down 20 0", "up 20 0",
                       "down 27 0", "up 27 0"}
        << "Meeting 10:30";
    QTest::newRow("fr by position") << "fr" << QStringList{"positions", "down 04 0", "up 04 0", "down 1E 0", "up 1E 0"} << "q&";
    QTest::newRow("us after de") << "us" << QStringList{"down 1D 0", "up 1D 0", "down 1F 2", "up 1F 2"} << "z@";
}

void LayoutX11Test::typesWhatTheKeysShow()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, script);
    QFETCH(QString, text);
    useLayout(layout);

    QLineEdit edit;
    showFocused(edit);
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QTRY_VERIFY(edit.hasFocus());
    type(script);
    QTRY_COMPARE(edit.text(), text);
    for (int code : {29, 42, 54, 56, 100})
        QCOMPARE(m_injector->modifierKeyHolds(code), 0);
    QTRY_COMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
}

void LayoutX11Test::shortcutsKeepTheirMeaning_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("de Ctrl+Z") << "de" << QStringList{"down 1D 1", "up 1D 1"} << QStringList{"Ctrl+Z"};
    QTest::newRow("de Ctrl+Shift+Z") << "de" << QStringList{"down 1D 3", "up 1D 3"} << QStringList{"Ctrl+Shift+Z"};
    QTest::newRow("de Ctrl+Z by position is Ctrl+Y") << "de" << QStringList{"positions", "down 1D 1", "up 1D 1"}
                                                     << QStringList{"Ctrl+Y"};
    QTest::newRow("fr Ctrl+A and Ctrl+W") << "fr" << QStringList{"down 04 1", "up 04 1", "down 1A 1", "up 1A 1"}
                                          << QStringList{"Ctrl+A", "Ctrl+W"};
}

void LayoutX11Test::shortcutsKeepTheirMeaning()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, script);
    QFETCH(QStringList, keys);
    useLayout(layout);

    ShortcutProbe probe;
    probe.setFocusPolicy(Qt::StrongFocus);
    showFocused(probe);
    QVERIFY(QTest::qWaitForWindowActive(&probe));
    QTRY_VERIFY(probe.hasFocus());
    type(script);
    QTRY_COMPARE(probe.keys, keys);
}

// "Nothing is ever left bound": the keycode lent to "`" on de is empty again soon after the
// key went up, and at the latest when the injector goes.
void LayoutX11Test::lentKeycodeIsGivenBack()
{
    useLayout(QStringLiteral("de"));
    constexpr xcb_keysym_t kGrave = 0x60;
    QVERIFY(keycodesOf(kGrave).isEmpty());

    QLineEdit edit;
    showFocused(edit);
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    type({"down 35 0"});
    QCOMPARE(keycodesOf(kGrave).size(), 1); // bound while held
    type({"up 35 0"});
    QTRY_COMPARE(edit.text(), QStringLiteral("`"));
    QTRY_VERIFY(keycodesOf(kGrave).isEmpty());

    // Held when the injector goes: released and given back.
    type({"down 35 0"});
    QCOMPARE(keycodesOf(kGrave).size(), 1);
    QTRY_COMPARE(edit.text(), QStringLiteral("``"));
    m_injector.reset();
    QVERIFY(keycodesOf(kGrave).isEmpty());
    QTRY_COMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    m_injector = std::make_unique<XTestInjector>();
}

// Starts Xvfb -noreset on display `display`; true once it answers there. A display that is
// taken makes Xvfb exit (an X server of someone else answering is not taken for ours).
bool startServer(int display)
{
    const std::string name = ":" + std::to_string(display);
    s_server = ::fork();
    if (s_server == 0) {
        ::execlp("Xvfb", "Xvfb", name.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (s_server < 0)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ::usleep(50'000);
        if (::waitpid(s_server, nullptr, WNOHANG) == s_server)
            return false; // it gave up: the display is taken
        xcb_connection_t *connection = xcb_connect(name.c_str(), nullptr);
        const bool up = !xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (up) {
            ::usleep(100'000);
            if (::waitpid(s_server, nullptr, WNOHANG) == s_server)
                return false;
            ::setenv("DISPLAY", name.c_str(), 1);
            return true;
        }
    }
    ::kill(s_server, SIGTERM);
    ::waitpid(s_server, nullptr, 0);
    return false;
}

// An X server of the test's own, with -noreset, as DISPLAY for everything that follows.
int main(int argc, char *argv[])
{
    const int first = 300 + int(::getpid() % 500);
    bool started = false;
    for (int display = first; display < first + 20 && !started; ++display)
        started = startServer(display);
    if (!started) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 2;
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        LayoutX11Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    ::kill(s_server, SIGTERM);
    ::waitpid(s_server, nullptr, 0);
    return status;
}

#include "layout_x11_test.moc"
