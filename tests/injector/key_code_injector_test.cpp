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

protected:
    void sendKey(int evdevCode, bool down) override { events << QStringLiteral("key %1 %2").arg(evdevCode).arg(down ? "down" : "up"); }
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override
    {
        events << QStringLiteral("media %1 %2").arg(key.evdevCode).arg(down ? "down" : "up");
    }
    void sendMotion(int dx, int dy) override { events << QStringLiteral("move %1 %2").arg(dx).arg(dy); }
    void sendButton(const keymap::PointerButton &button, bool down) override
    {
        events << QStringLiteral("button %1 %2").arg(button.button).arg(down ? "down" : "up");
    }
    void flush() override { events << QStringLiteral("flush"); }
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
    // 42 Left Shift, 29 Left Ctrl, 54 Right Shift, 30 A, 48 B.
    QTest::newRow("plain key") << QStringList{"kd 4 0", "ku 4 0"}
                               << QStringList{"key 30 down", "flush", "key 30 up", "flush"};
    QTest::newRow("shift pressed before the key, released after it")
        << QStringList{"kd 4 2", "ku 4 2"}
        << QStringList{"key 42 down", "key 30 down", "flush", "key 30 up", "key 42 up", "flush"};
    QTest::newRow("several modifiers, released in reverse order")
        << QStringList{"kd 4 3", "ku 4 3"}
        << QStringList{"key 29 down", "key 42 down", "key 30 down", "flush", "key 30 up", "key 42 up", "key 29 up", "flush"};
    QTest::newRow("right-hand modifier bits") << QStringList{"kd 4 32", "ku 4 32"}
                                              << QStringList{"key 54 down", "key 30 down", "flush", "key 30 up", "key 54 up", "flush"};
    QTest::newRow("shared shift released when the last key is up")
        << QStringList{"kd 4 2", "kd 5 2", "ku 4 2", "ku 5 2"}
        << QStringList{"key 42 down", "key 30 down", "flush", "key 48 down", "flush", "key 30 up", "flush",
                       "key 48 up", "key 42 up", "flush"};
    QTest::newRow("modifier usage shares the count with the modifier byte")
        << QStringList{"kd 225 2", "ku 225 2"} << QStringList{"key 42 down", "flush", "key 42 up", "flush"};
    QTest::newRow("unmapped usage fails without pressing its modifiers")
        << QStringList{"kd 130 2", "ku 130 2", "kd 4 0"} << QStringList{"failed", "failed", "key 30 down", "flush"};
    QTest::newRow("release without press leaves modifiers alone")
        << QStringList{"ku 4 2"} << QStringList{"key 30 up", "flush"};
    QTest::newRow("modifier byte out of range fails") << QStringList{"kd 4 256"} << QStringList{"failed"};
    QTest::newRow("media key") << QStringList{"cd 233", "cu 233"}
                               << QStringList{"media 115 down", "flush", "media 115 up", "flush"};
    QTest::newRow("consumer usage without a key fails") << QStringList{"cd 1"} << QStringList{"failed"};
    QTest::newRow("pointer motion and buttons") << QStringList{"mm -5 7", "mb 3 1", "mb 3 0"}
                                                << QStringList{"move -5 7", "flush", "button 3 down", "flush", "button 3 up", "flush"};
    QTest::newRow("unknown pointer button fails") << QStringList{"mb 9 1"} << QStringList{"failed"};
}

void KeyCodeInjectorTest::events()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, events);
    RecordingKeyCodeInjector injector;
    runScript(injector, script);
    QCOMPARE(injector.events, events);
}

QTEST_GUILESS_MAIN(KeyCodeInjectorTest)
#include "key_code_injector_test.moc"
