/*
 * Sends input through the XTest backend to a running X server and checks what comes back: text and
 * keys in focused widgets, the cursor position and the modifiers the server holds. One injector is
 * created first and shared by all data rows, so each test has to leave no key, button or modifier
 * down and restore the key mode. Events return through the server and Qt's event loop, which is
 * why the checks poll instead of comparing once.
 */
#include "injector/key_injector.h"
#include "injector/native_injector_factory.h"
#include "injector/xtest_injector.h"
#include "task_runner.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>

using namespace zentile;
using namespace zentile::injector;

namespace {

// Remembers the buttons and keys that reach it.
class InputProbe : public QWidget
{
public:
    // Only presses are recorded, so a press and release pair adds one entry.
    QList<Qt::MouseButton> pressed;
    QList<int> keys;

protected:
    void mousePressEvent(QMouseEvent *event) override { pressed << event->button(); }
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Runs one call on the real display and sends its events; returns the failure text,
// empty on success.
QString run(NativeInjector &injector, QCoro::Task<> task)
{
    const QString failure = injector::testing::failureOf(std::move(task));
    // Flushed after a failure too, so whatever was queued before the call failed still reaches the
    // server and can be checked there.
    injector.flush();
    return failure;
}

void showFocused(QWidget &widget)
{
    widget.setGeometry(100, 100, 300, 120);
    widget.show();
    // Xvfb has no window manager: the window takes the input focus itself.
    widget.activateWindow();
    // Activation concerns the window, this the widget inside it. Neither is certain to have
    // happened on return, so callers that send keys wait for both.
    widget.setFocus();
}

} // namespace

class XTestInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesByKeyPosition_data();
    void typesByKeyPosition();
    void mediaKeys_data();
    void mediaKeys();
    void pointerMovesRelative_data();
    void pointerMovesRelative();
    void pointerButtons_data();
    void pointerButtons();
    void failedPressLeavesNoModifierDown_data();
    void failedPressLeavesNoModifierDown();
    void factoryPicksXTestOnX11();

private:
    std::unique_ptr<XTestInjector> m_injector;
};

void XTestInjectorTest::initTestCase()
{
    m_injector = std::make_unique<XTestInjector>();
    QCOMPARE(QString::fromUtf8(m_injector->name().data()), QStringLiteral("xtest"));
}

void XTestInjectorTest::cleanupTestCase()
{
    m_injector.reset();
}

// Modifiers are a bit mask: 2 is Shift and 32 is Right Shift. In the shared Shift row keys 4 and 5
// both hold Shift, giving "AB". "up 4 2" leaves one holder, so key 6 still gives "C" although it
// asks for no modifier. "up 5 2" removes the last holder, and key 7 gives "d".
void XTestInjectorTest::typesByKeyPosition_data()
{
    QTest::addColumn<QStringList>("script"); // "down usage modifiers" / "up usage modifiers"
    QTest::addColumn<QString>("text");
    QTest::newRow("usage 4") << QStringList{"down 4 0", "up 4 0"} << "a";
    QTest::newRow("usage 4 with Shift") << QStringList{"down 4 2", "up 4 2"} << "A";
    QTest::newRow("usage 30 with Shift follows the layout") << QStringList{"down 30 2", "up 30 2"} << "!";
    QTest::newRow("usage 4 with Right Shift") << QStringList{"down 4 32", "up 4 32"} << "A";
    // Shift stays down while key 5 still needs it, so 6 comes out upper-case too.
    QTest::newRow("shared Shift released with the last key")
        << QStringList{"down 4 2", "down 5 2", "up 4 2", "down 6 0", "up 6 0", "up 5 2", "down 7 0", "up 7 0"}
        << "ABCd";
    QTest::newRow("space, digit and punctuation")
        << QStringList{"down 44 0", "up 44 0", "down 39 0", "up 39 0", "down 55 0", "up 55 0"} << " 0.";
}

void XTestInjectorTest::typesByKeyPosition()
{
    QFETCH(QStringList, script);
    QFETCH(QString, text);

    QLineEdit edit;
    showFocused(edit);
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QTRY_VERIFY(edit.hasFocus());

    m_injector->setKeyMode(KeyMode::Positions);
    // A failed QCOMPARE returns from the function at once. The guard restores the mode even then,
    // so later tests do not run with key positions.
    const auto characters = qScopeGuard([this] { m_injector->setKeyMode(KeyMode::Characters); });
    for (const QString &line : script) {
        const QStringList parts = line.split(' ');
        const int usage = parts[1].toInt();
        const int modifiers = parts[2].toInt();
        QCOMPARE(run(*m_injector, parts[0] == "down" ? m_injector->keyDown(usage, modifiers) : m_injector->keyUp(usage, modifiers)),
                 QString());
    }
    QTRY_COMPARE(edit.text(), text);
    // Each press must have been matched by its release; a hold left over would change the text of
    // the next row.
    for (int bit = 0; bit < 8; ++bit)
        QCOMPARE(m_injector->modifierHolds(bit), 0);
}

void XTestInjectorTest::mediaKeys_data()
{
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("key");
    QTest::newRow("volume up") << 0xE9 << int(Qt::Key_VolumeUp);
    QTest::newRow("volume down") << 0xEA << int(Qt::Key_VolumeDown);
    QTest::newRow("mute") << 0xE2 << int(Qt::Key_VolumeMute);
    // The combined play/pause usage reaches Qt as the plain play key, not as its toggle key.
    QTest::newRow("play/pause") << 0xCD << int(Qt::Key_MediaPlay);
    QTest::newRow("next track") << 0xB5 << int(Qt::Key_MediaNext);
    QTest::newRow("previous track") << 0xB6 << int(Qt::Key_MediaPrevious);
    QTest::newRow("stop") << 0xB7 << int(Qt::Key_MediaStop);
}

void XTestInjectorTest::mediaKeys()
{
    QFETCH(int, usage);
    QFETCH(int, key);

    InputProbe probe;
    // A plain QWidget has the policy NoFocus by default, unlike the QLineEdit the other keyboard
    // tests use.
    probe.setFocusPolicy(Qt::StrongFocus);
    showFocused(probe);
    QVERIFY(QTest::qWaitForWindowActive(&probe));
    QTRY_VERIFY(probe.hasFocus());

    QCOMPARE(run(*m_injector, m_injector->consumerDown(usage)), QString());
    QCOMPARE(run(*m_injector, m_injector->consumerUp(usage)), QString());
    // Comparing the whole list also catches a repeated or additional key press.
    QTRY_COMPARE(probe.keys, QList<int>{key});
}

void XTestInjectorTest::pointerMovesRelative_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::newRow("right and down") << QPoint(10, 5);
    QTest::newRow("left and down") << QPoint(-7, 3);
    QTest::newRow("up only") << QPoint(0, -12);
}

void XTestInjectorTest::pointerMovesRelative()
{
    QFETCH(QPoint, delta);
    // The centre leaves room on every side, so no move is cut off at a screen edge.
    const QPoint start = QGuiApplication::primaryScreen()->geometry().center();
    QCursor::setPos(start);
    // The injected move is relative, so the cursor has to be at the start before it is sent.
    QTRY_COMPARE(QCursor::pos(), start);

    QCOMPARE(run(*m_injector, m_injector->mouseMove(delta.x(), delta.y())), QString());
    // The move must arrive unscaled: from (640, 512), a delta of (-7, 3) has to end at (633, 515).
    QTRY_COMPARE(QCursor::pos(), start + delta);
}

// The injector's numbering is not that of X, where 2 is the middle button and 3 the right one.
// These rows check that the backend translates between them.
void XTestInjectorTest::pointerButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("qtButton");
    QTest::newRow("1 left") << 1 << int(Qt::LeftButton);
    QTest::newRow("2 right") << 2 << int(Qt::RightButton);
    QTest::newRow("3 middle") << 3 << int(Qt::MiddleButton);
    QTest::newRow("4 back") << 4 << int(Qt::BackButton);
    QTest::newRow("5 forward") << 5 << int(Qt::ForwardButton);
}

void XTestInjectorTest::pointerButtons()
{
    QFETCH(int, button);
    QFETCH(int, qtButton);

    InputProbe probe;
    showFocused(probe);
    // Being exposed is enough here, because button events go to the window under the cursor and
    // not to the one with the keyboard focus.
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    const QPoint inside = probe.mapToGlobal(probe.rect().center());
    QCursor::setPos(inside);
    QTRY_COMPARE(QCursor::pos(), inside);

    QCOMPARE(run(*m_injector, m_injector->mouseButton(button, true)), QString());
    // Also keeps the button from staying down into the next row.
    QCOMPARE(run(*m_injector, m_injector->mouseButton(button, false)), QString());
    QTRY_COMPARE(probe.pressed, QList<Qt::MouseButton>{Qt::MouseButton(qtButton)});
}

// The masks combine one bit per modifier: 0x01 is Ctrl, 0x02 Shift and 0x10 right Ctrl, so 0x07
// presses three at once and all three have to come up again.
void XTestInjectorTest::failedPressLeavesNoModifierDown_data()
{
    // F19 (usage 0x6E) has no symbol in the X server's default keymap.
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("throughReceiver"); // as datagrams, then the phone unlinks
    QTest::newRow("Shift+F19") << 0x6E << 0x02 << false;
    QTest::newRow("Ctrl+F19") << 0x6E << 0x01 << false;
    QTest::newRow("Ctrl+Shift+Alt+F19") << 0x6E << 0x07 << false;
    QTest::newRow("right Ctrl+F19") << 0x6E << 0x10 << false;
    QTest::newRow("Shift+F19 through the receiver") << 0x6E << 0x02 << true;
}

// Presses a key that cannot be typed, either directly on the shared injector or as a datagram to a
// service with an injector of its own. Both ways end in the same checks, which ask the server and
// therefore see modifiers left down by either injector.
void XTestInjectorTest::failedPressLeavesNoModifierDown()
{
    QFETCH(int, usage);
    QFETCH(int, modifiers);
    QFETCH(bool, throughReceiver);

    QLineEdit edit;
    showFocused(edit);
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QTRY_VERIFY(edit.hasFocus());

    if (throughReceiver) {
        KeyInjectorService service(std::make_unique<XTestInjector>(),
                                   KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
        service.setSenderCheck([](const QHostAddress &) { return true; });
        // runTask() returns the exception, so a null pointer means the service started.
        QVERIFY(!injector::testing::runTask(service.start()));
        QUdpSocket phone;
        // Nine bytes: 01, the modifiers, 00, the usage and five zeros. For Shift+F19 that is 01 02
        // 00 6E followed by 00 five times.
        const QByteArray report = QByteArray::fromHex("01") + char(modifiers) + QByteArray::fromHex("00")
            + char(usage) + QByteArray(5, '\0');
        phone.writeDatagram(report, QHostAddress::LocalHost, service.localPort());
        // Sent after the report, so the answer to it shows that the receiver has already read past
        // the report.
        phone.writeDatagram(QByteArray::fromHex("02"), QHostAddress::LocalHost, service.localPort());
        // The service runs in this thread, so it can read and answer only while this wait runs the
        // event loop.
        QVERIFY(QTest::qWaitFor([&] { return phone.hasPendingDatagrams(); }, 5000)); // the pong
        service.releaseAll();
    } else {
        // Both calls must report a failure, and still no modifier may count as held afterwards.
        QVERIFY(!run(*m_injector, m_injector->keyDown(usage, modifiers)).isEmpty());
        QVERIFY(!run(*m_injector, m_injector->keyUp(usage, modifiers)).isEmpty());
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(m_injector->modifierHolds(bit), 0);
    }
    // What the X server holds, asked of the server, and what a key typed next turns into.
    QTRY_COMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    // A Shift left down would turn this into "A", and a Ctrl left down would make it a shortcut
    // that types nothing.
    QCOMPARE(run(*m_injector, m_injector->keyDown(4, 0)), QString());
    QCOMPARE(run(*m_injector, m_injector->keyUp(4, 0)), QString());
    QTRY_COMPARE(edit.text(), QStringLiteral("a"));
}

void XTestInjectorTest::factoryPicksXTestOnX11()
{
    // Set before the factory runs, so that it finds an X11 session. The changes last for the rest
    // of the process, but this is the last test declared and so the last to run.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
    const std::unique_ptr<NativeInjector> injector = createNativeInjector();
    QCOMPARE(QString::fromUtf8(injector->name().data()), QStringLiteral("xtest"));
}

// Widgets need a full QApplication, so the guiless main will not do here.
QTEST_MAIN(XTestInjectorTest)
#include "xtest_injector_x11_test.moc"
