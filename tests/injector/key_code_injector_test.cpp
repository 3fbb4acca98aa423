/*
 * Checks which single native events the shared key logic emits for a series of key, media and
 * pointer calls, and in what order. A recording subclass overrides the protected send hooks and
 * appends one string per event; a small script language drives it, and each data row pairs a
 * script with the expected event list. Every row runs twice on a fresh injector, once with the key
 * calls as tasks and once in their immediate form, against the same list, so the two forms cannot
 * drift apart. The first set of rows has no layout table and works by key position; the second
 * presses characters on a compiled layout and also checks that no modifier stays held.
 */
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
    QStringList refused; // key events the system refuses: "30 down", "char 96 down", ...
    std::shared_ptr<const LayoutKeymap> table; // the desktop's layout; none: by position

    // Recorded like any other event, so a row also fixes where a flush falls. In the rows here it
    // appears only after a refused press, just before the failure reaches the caller.
    void flush() override { events << QStringLiteral("flush"); }

protected:
    // Hands out a bare pointer that `table` keeps alive. A "layout" script line replaces `table`,
    // so the pointer is guaranteed only until then.
    const LayoutKeymap *layout() override { return table.get(); }
    void sendCharacter(std::uint32_t keysym, bool down) override
    {
        // The refusal check comes before the append, so the list holds only events the system
        // took.
        const QString event = QStringLiteral("char %1 %2").arg(keysym).arg(down ? "down" : "up");
        if (refused.contains(event))
            throw NativeCallError("refused");
        events << event;
    }
    void sendKey(int evdevCode, bool down) override
    {
        // Matched before the "key " prefix is added: a row refuses a key with "30 down", but a
        // character with "char 96 down".
        const QString event = QStringLiteral("%1 %2").arg(evdevCode).arg(down ? "down" : "up");
        if (refused.contains(event))
            throw NativeCallError("refused");
        events << QStringLiteral("key ") + event;
    }
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override
    {
        // Records the evdev code and not the consumer usage, so a row also checks the mapping
        // between them: usage 233 comes out as 115.
        events << QStringLiteral("media %1 %2").arg(key.evdevCode).arg(down ? "down" : "up");
    }
    void sendMotion(int dx, int dy) override { events << QStringLiteral("move %1 %2").arg(dx).arg(dy); }
    void sendButton(const keymap::PointerButton &button, bool down) override
    {
        events << QStringLiteral("button %1 %2").arg(button.button).arg(down ? "down" : "up");
    }
};

std::shared_ptr<const LayoutKeymap> compiled(const char *layout)
{
    LayoutNames names;
    names.layout = layout;
    return LayoutKeymap::fromNames(names);
}

// "kd 4 2" keyDown, "ku 4 2" keyUp, "cd 233" / "cu 233" consumer, "mm 1 -1" move, "mb 3 1" button;
// "layout de" the desktop's layout from now on, "mode positions" / "mode characters".
// A call that fails leaves "failed" in the event list. `keysAtOnce`: key calls take the
// immediate form (keyDownNow/keyUpNow), which must do exactly what the tasks do.
void runScript(RecordingKeyCodeInjector &injector, const QStringList &script, bool keysAtOnce)
{
    for (const QString &line : script) {
        const QStringList parts = line.split(' ');
        if (parts[0] == "layout") {
            // Swaps the table without releasing anything, so that a script can change the layout
            // while keys are down.
            injector.table = compiled(parts[1].toLatin1().constData());
            continue;
        }
        if (parts[0] == "mode") {
            injector.setKeyMode(parts[1] == "positions" ? KeyMode::Positions : KeyMode::Characters);
            continue;
        }
        // value() gives an empty string past the end and toInt() turns that into 0, so "cd 233"
        // runs with b = 0.
        const int a = parts.value(1).toInt();
        const int b = parts.value(2).toInt();
        // Only key calls have the immediate form here; the other commands go through their tasks
        // in both passes.
        if (keysAtOnce && (parts[0] == "kd" || parts[0] == "ku")) {
            try {
                if (parts[0] == "kd")
                    injector.keyDownNow(a, b);
                else
                    injector.keyUpNow(a, b);
            } catch (const NativeCallError &) {
                injector.events << QStringLiteral("failed");
            }
            continue;
        }
        // The last branch takes every word not tested above it, so a new script command needs its
        // own test before it.
        QCoro::Task<> task = parts[0] == "kd" ? injector.keyDown(a, b)
            : parts[0] == "ku"                ? injector.keyUp(a, b)
            : parts[0] == "cd"                ? injector.consumerDown(a)
            : parts[0] == "cu"                ? injector.consumerUp(a)
            : parts[0] == "mm"                ? injector.mouseMove(a, b)
                                              : injector.mouseButton(a, b != 0);
        // The script goes on after a failure, which lets a row check the state the failed call
        // left behind.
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
    void charactersOnALayout_data();
    void charactersOnALayout();
};

void KeyCodeInjectorTest::events_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("refused");
    // 42 Left Shift, 29 Left Ctrl, 54 Right Shift, 30 A, 48 B.
    QTest::newRow("plain key") << QStringList{"kd 4 0", "ku 4 0"}
                               << QStringList{"key 30 down", "key 30 up"} << QStringList{};
    // Modifier byte 2 is bit 1, Left Shift. It must be down before A and up after it, or the A
    // would arrive unshifted.
    QTest::newRow("shift pressed before the key, released after it")
        << QStringList{"kd 4 2", "ku 4 2"}
        << QStringList{"key 42 down", "key 30 down", "key 30 up", "key 42 up"} << QStringList{};
    // Byte 3 is bits 0 and 1: Ctrl (29) goes down first, then Shift (42), and the release mirrors
    // that.
    QTest::newRow("several modifiers, released in reverse order")
        << QStringList{"kd 4 3", "ku 4 3"}
        << QStringList{"key 29 down", "key 42 down", "key 30 down", "key 30 up", "key 42 up", "key 29 up"} << QStringList{};
    QTest::newRow("right-hand modifier bits") << QStringList{"kd 4 32", "ku 4 32"}
                                              << QStringList{"key 54 down", "key 30 down", "key 30 up", "key 54 up"} << QStringList{};
    // Modifiers are counted: A takes Shift to 1 and B to 2. Releasing A drops it to 1, so only 30
    // goes up; releasing B reaches 0 and lifts 42.
    QTest::newRow("shared shift released when the last key is up")
        << QStringList{"kd 4 2", "kd 5 2", "ku 4 2", "ku 5 2"}
        << QStringList{"key 42 down", "key 30 down", "key 48 down", "key 30 up",
                       "key 48 up", "key 42 up"} << QStringList{};
    // Usage 225 is Left Shift itself, and bit 1 asks for it too. The two holds make one press and
    // one release.
    QTest::newRow("modifier usage shares the count with the modifier byte")
        << QStringList{"kd 225 2", "ku 225 2"} << QStringList{"key 42 down", "key 42 up"} << QStringList{};
    // The usage is looked up before any modifier is sent. The last call presses A alone, which
    // shows that no Shift was left behind.
    QTest::newRow("unmapped usage fails without pressing its modifiers")
        << QStringList{"kd 130 2", "ku 130 2", "kd 4 0"} << QStringList{"failed", "failed", "key 30 down"} << QStringList{};
    // The key-up is passed on even so, but Shift was never counted for this key, so its count must
    // not drop.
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
    // B holds Shift at 1 and A raises it to 2. The refusal takes back only A's share, so 42 stays
    // down until B goes up.
    QTest::newRow("refused key keeps a modifier another key holds")
        << QStringList{"kd 5 2", "kd 4 2", "ku 5 2"}
        << QStringList{"key 42 down", "key 48 down", "flush", "failed", "key 48 up", "key 42 up"} << QStringList{"30 down"};
    // Ctrl is down when Shift is refused, so only Ctrl goes back up and A itself is never tried.
    QTest::newRow("refused modifier leaves nothing down")
        << QStringList{"kd 4 3", "kd 5 0"} << QStringList{"key 29 down", "key 29 up", "flush", "failed", "key 48 down"}
        << QStringList{"42 down"};
    // The refused key-up does not end the release: Shift still goes up, and the failure is
    // reported after that.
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
    for (const bool keysAtOnce : {false, true}) {
        RecordingKeyCodeInjector injector;
        injector.refused = refused;
        runScript(injector, script, keysAtOnce);
        QCOMPARE(injector.events, events);
    }
}

void KeyCodeInjectorTest::charactersOnALayout_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("refused");
    // de: 100 Right Alt (AltGr), 16 Q, 21 Y, 44 Z, 3 the 2 key, 9 the 8 key, 29 Left Ctrl, 42 Left Shift.
    QTest::newRow("@ is AltGr+Q, released as pressed")
        << QStringList{"layout de", "kd 31 2", "ku 31 2"}
        << QStringList{"key 100 down", "key 16 down", "key 16 up", "key 100 up"} << QStringList{};
    // A release uses the keys noted at the press, so 16 and 100 go up though the table is already
    // us. The next press looks @ up anew and finds Shift+2, keys 42 and 3.
    QTest::newRow("layout changes while @ is held")
        << QStringList{"layout de", "kd 31 2", "layout us", "ku 31 2", "kd 31 2", "ku 31 2"}
        << QStringList{"key 100 down", "key 16 down", "key 16 up", "key 100 up",
                       "key 42 down", "key 3 down", "key 3 up", "key 42 up"} << QStringList{};
    // In character mode usage 29 is z, on key 21 in this layout. The release after the switch must
    // still lift 21; only the next press goes by position, to 44.
    QTest::newRow("mode changes while z is held")
        << QStringList{"layout de", "kd 29 0", "mode positions", "ku 29 0", "kd 29 0", "ku 29 0"}
        << QStringList{"key 21 down", "key 21 up", "key 44 down", "key 44 up"} << QStringList{};
    QTest::newRow("Ctrl+Shift+Z keeps Shift and finds z")
        << QStringList{"layout de", "kd 29 3", "ku 29 3"}
        << QStringList{"key 29 down", "key 42 down", "key 21 down", "key 21 up", "key 42 up", "key 29 up"} << QStringList{};
    // Usage 47 is [, AltGr+8 on this layout, so AltGr is needed though the modifier byte is 0. It
    // is counted like the others and goes up with the last of the two characters.
    QTest::newRow("AltGr shared by two held characters")
        << QStringList{"layout de", "kd 31 2", "kd 47 0", "ku 31 2", "ku 47 0"}
        << QStringList{"key 100 down", "key 16 down", "key 9 down", "key 16 up", "key 9 up", "key 100 up"}
        << QStringList{};
    // With AltGr down, A would give another character. It is lifted just for the press of 30 and
    // put back, because @ still holds it; releasing @ then lifts 16 and 100 for good.
    QTest::newRow("AltGr of a held @ goes up around the next character")
        << QStringList{"layout de", "kd 31 2", "kd 4 0", "ku 31 2", "ku 4 0"}
        << QStringList{"key 100 down", "key 16 down", "key 100 up", "key 30 down", "key 100 down", "key 16 up",
                       "key 100 up", "key 30 up"} << QStringList{};
    QTest::newRow("a character the layout lacks goes to the backend")
        << QStringList{"layout de", "kd 53 0", "ku 53 0"} << QStringList{"char 96 down", "char 96 up"} << QStringList{};
    // Ctrl is still pressed as a real key around the character, with the same order and counting
    // as for an ordinary key.
    QTest::newRow("a missing character with Ctrl")
        << QStringList{"layout de", "kd 53 1", "ku 53 1"}
        << QStringList{"key 29 down", "char 96 down", "char 96 up", "key 29 up"} << QStringList{};
    // The A that follows goes down with no AltGr event around it, which shows that the count went
    // back to 0.
    QTest::newRow("refused AltGr character takes AltGr back")
        << QStringList{"layout de", "kd 31 2", "kd 4 0"}
        << QStringList{"key 100 down", "key 100 up", "flush", "failed", "key 30 down"} << QStringList{"16 down"};
    QTest::newRow("refused missing character takes Ctrl back")
        << QStringList{"layout de", "kd 53 1", "kd 4 0"}
        << QStringList{"key 29 down", "key 29 up", "flush", "failed", "key 30 down"} << QStringList{"char 96 down"};
    // Usage 40 bypasses the character lookup: Shift goes down as the modifier byte asks, and Enter
    // goes to its fixed key 28.
    QTest::newRow("Enter is not a character") << QStringList{"layout fr", "kd 40 2", "ku 40 2"}
                                              << QStringList{"key 42 down", "key 28 down", "key 28 up", "key 42 up"}
                                              << QStringList{};
}

// Character mode on a real layout: what goes down comes up, whatever changed meanwhile.
void KeyCodeInjectorTest::charactersOnALayout()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, events);
    QFETCH(QStringList, refused);
    for (const bool keysAtOnce : {false, true}) {
        RecordingKeyCodeInjector injector;
        injector.refused = refused;
        runScript(injector, script, keysAtOnce);
        QCOMPARE(injector.events, events);
        // Left Ctrl, Left Shift and AltGr, the modifiers these rows use. Their counts must be back
        // at 0 even in rows that end with a plain key still down.
        for (int code : {29, 42, 100})
            QCOMPARE(injector.modifierKeyHolds(code), 0);
    }
}

// Starts a core application without a GUI, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(KeyCodeInjectorTest)
#include "key_code_injector_test.moc"
