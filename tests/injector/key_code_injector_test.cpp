#include "injector/key_code_injector.h"
#include "task_runner.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zentile;
using namespace zentile::injector;

namespace {

// Records the single native events the shared key logic asks for.
class RecordingKeyCodeInjector final : public KeyCodeInjector
{
public:
    std::string_view name() const override { return "recording"; }
    QStringList events;
    QStringList refused; // key events the system refuses: "30 down", ...

    void flush() override { events << QStringLiteral("flush"); }

protected:
    void sendKey(int evdevCode, bool down) override
    {
        const QString event = QStringLiteral("%1 %2").arg(evdevCode).arg(down ? "down" : "up");
        if (refused.contains(event))
            throw NativeCallError("refused");
        events << QStringLiteral("key ") + event;
    }
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override
    {
        events << QStringLiteral("media %1 %2").arg(key.evdevCode).arg(down ? "down" : "up");
    }
    void sendMotion(int dx, int dy) override { events << QStringLiteral("move %1 %2").arg(dx).arg(dy); }
    void sendButton(const keymap::PointerButton &button, bool down) override
    {
        events << QStringLiteral("button %1 %2").arg(button.button).arg(down ? "down" : "up");
    }
};

// "kd 4 2" keyDown, "ku 4 2" keyUp, "cd 233" / "cu 233" consumer, "mm 1 -1" move, "mb 3 1" button.
// A call that fails leaves "failed" in the event list.
void runScript(RecordingKeyCodeInjector &injector, const QStringList &script)
{
    for (const QString &line : script) {
        const QStringList parts = line.split(' ');
        const int a = parts.value(1).toInt();
        const int b = parts.value(2).toInt();
        QCoro::Task<> task = parts[0] == "kd" ? injector.keyDown(a, b)
            : parts[0] == "ku"                ? injector.keyUp(a, b)
            : parts[0] == "cd"                ? injector.consumerDown(a)
            : parts[0] == "cu"                ? injector.consumerUp(a)
            : parts[0] == "mm"                ? injector.mouseMove(a, b)
                                              : injector.mouseButton(a, b != 0);
        if (!testing::failureOf<NativeCallError>(std::move(task)).isEmpty())
            injector.events << QStringLiteral("failed");
    }
}

} // namespace

class KeyCodeInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data();
    void events();
};

void KeyCodeInjectorTest::events_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("refused");
    // 42 Left Shift, 29 Left Ctrl, 54 Right Shift, 30 A, 48 B.
    QTest::newRow("plain key") << QStringList{"kd 4 0", "ku 4 0"}
                               << QStringList{"key 30 down", "key 30 up"} << QStringList{};
    QTest::newRow("shift pressed before the key, released after it")
        << QStringList{"kd 4 2", "ku 4 2"}
        << QStringList{"key 42 down", "key 30 down", "key 30 up", "key 42 up"} << QStringList{};
    QTest::newRow("several modifiers, released in reverse order")
        << QStringList{"kd 4 3", "ku 4 3"}
        << QStringList{"key 29 down", "key 42 down", "key 30 down", "key 30 up", "key 42 up", "key 29 up"} << QStringList{};
    QTest::newRow("right-hand modifier bits") << QStringList{"kd 4 32", "ku 4 32"}
                                              << QStringList{"key 54 down", "key 30 down", "key 30 up", "key 54 up"} << QStringList{};
    QTest::newRow("shared shift released when the last key is up")
        << QStringList{"kd 4 2", "kd 5 2", "ku 4 2", "ku 5 2"}
        << QStringList{"key 42 down", "key 30 down", "key 48 down", "key 30 up",
                       "key 48 up", "key 42 up"} << QStringList{};
    QTest::newRow("modifier usage shares the count with the modifier byte")
        << QStringList{"kd 225 2", "ku 225 2"} << QStringList{"key 42 down", "key 42 up"} << QStringList{};
    QTest::newRow("unmapped usage fails without pressing its modifiers")
        << QStringList{"kd 130 2", "ku 130 2", "kd 4 0"} << QStringList{"failed", "failed", "key 30 down"} << QStringList{};
    QTest::newRow("release without press leaves modifiers alone")
        << QStringList{"ku 4 2"} << QStringList{"key 30 up"} << QStringList{};
    QTest::newRow("modifier byte out of range fails") << QStringList{"kd 4 256"} << QStringList{"failed"} << QStringList{};
    QTest::newRow("media key") << QStringList{"cd 233", "cu 233"}
                               << QStringList{"media 115 down", "media 115 up"} << QStringList{};
    QTest::newRow("consumer usage without a key fails") << QStringList{"cd 1"} << QStringList{"failed"} << QStringList{};
    QTest::newRow("pointer motion and buttons") << QStringList{"mm -5 7", "mb 3 1", "mb 3 0"}
                                                << QStringList{"move -5 7", "button 3 down", "button 3 up"} << QStringList{};
    // A key the system refuses takes back the modifiers it pressed, and the counts stay true.
    QTest::newRow("refused key releases the modifiers it pressed")
        << QStringList{"kd 4 3", "kd 5 2", "ku 5 2"}
        << QStringList{"key 29 down", "key 42 down", "key 42 up", "key 29 up", "flush", "failed", "key 42 down",
                       "key 48 down", "key 48 up", "key 42 up"}
        << QStringList{"30 down"};
    QTest::newRow("refused key keeps a modifier another key holds")
        << QStringList{"kd 5 2", "kd 4 2", "ku 5 2"}
        << QStringList{"key 42 down", "key 48 down", "flush", "failed", "key 48 up", "key 42 up"} << QStringList{"30 down"};
    QTest::newRow("refused modifier leaves nothing down")
        << QStringList{"kd 4 3", "kd 5 0"} << QStringList{"key 29 down", "key 29 up", "flush", "failed", "key 48 down"}
        << QStringList{"42 down"};
    QTest::newRow("refused release still releases the modifiers")
        << QStringList{"kd 4 2", "ku 4 2", "kd 5 0"}
        << QStringList{"key 42 down", "key 30 down", "key 42 up", "failed", "key 48 down"} << QStringList{"30 up"};
    QTest::newRow("unknown pointer button fails") << QStringList{"mb 9 1"} << QStringList{"failed"} << QStringList{};
}

void KeyCodeInjectorTest::events()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, events);
    QFETCH(QStringList, refused);
    RecordingKeyCodeInjector injector;
    injector.refused = refused;
    runScript(injector, script);
    QCOMPARE(injector.events, events);
}

QTEST_GUILESS_MAIN(KeyCodeInjectorTest)
#include "key_code_injector_test.moc"
