// What a phone key types on the us, de, fr and gb layouts, in both modes: the stroke that
// strokeFor() gives is played on a state of the same keymap, compiled by libxkbcommon, and
// the keysym and modifiers that come out are compared.
#include "injector/layout_keymap.h"
#include "injector/uinput_injector.h"

#include <QTest>

#include <memory>

#include <xkbcommon/xkbcommon.h>

using namespace zentile;
using namespace zentile::injector;

namespace {

struct KeymapDeleter {
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct StateDeleter {
    void operator()(xkb_state *state) const { xkb_state_unref(state); }
};

std::unique_ptr<xkb_keymap, KeymapDeleter> compile(const QString &layout)
{
    const std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const QByteArray name = layout.toUtf8();
    xkb_rule_names names{};
    names.layout = name.constData();
    return std::unique_ptr<xkb_keymap, KeymapDeleter>(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

QString keysymName(std::uint32_t keysym)
{
    char name[64];
    xkb_keysym_get_name(keysym, name, sizeof name);
    return QString::fromLatin1(name);
}

// "Ctrl+Shift+Z", "AltGr+at": the modifiers in force and the keysym the key gives while
// the stroke's modifier keys are down; "missing grave" when the layout has no key for it.
QString played(xkb_keymap *keymap, const KeyStroke &stroke)
{
    if (stroke.evdevCode == 0)
        return QStringLiteral("missing ") + keysymName(stroke.keysym);
    const std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
    for (int i = 0; i < stroke.modifiers.count; ++i)
        xkb_state_update_key(state.get(), stroke.modifiers.codes[std::size_t(i)] + 8, XKB_KEY_DOWN);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), xkb_keycode_t(stroke.evdevCode + 8));
    QStringList parts;
    const std::pair<const char *, const char *> modifiers[] = {
        {XKB_MOD_NAME_CTRL, "Ctrl"}, {XKB_MOD_NAME_ALT, "Alt"}, {XKB_MOD_NAME_LOGO, "Super"},
        {XKB_MOD_NAME_SHIFT, "Shift"}, {"Mod5", "AltGr"}};
    for (const auto &[xkbName, shown] : modifiers) {
        if (xkb_state_mod_name_is_active(state.get(), xkbName, XKB_STATE_MODS_EFFECTIVE) > 0)
            parts << QString::fromLatin1(shown);
    }
    parts << keysymName(keysym);
    return parts.join(QLatin1Char('+'));
}

} // namespace

class LayoutKeymapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phoneKeys_data();
    void phoneKeys();
    void textBlock_data();
    void textBlock();
    void keysADeviceLacksAreNotUsed();
    void unknownLayoutIsNotCompiled();
};

void LayoutKeymapTest::phoneKeys_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("modifiers"); // the phone's modifier byte: Ctrl 1, Shift 2, Alt 4, Super 8
    QTest::addColumn<QString>("characters"); // what comes out in character mode
    QTest::addColumn<QString>("positions");  // and by position

    // us: both modes alike.
    QTest::newRow("us z") << "us" << 0x1D << 0 << "z" << "z";
    QTest::newRow("us Shift+2") << "us" << 0x1F << 2 << "Shift+at" << "Shift+at";
    QTest::newRow("us Ctrl+Shift+Z") << "us" << 0x1D << 3 << "Ctrl+Shift+Z" << "Ctrl+Shift+Z";
    QTest::newRow("us Super+grave") << "us" << 0x35 << 8 << "Super+grave" << "Super+grave";

    // de: Y and Z swapped, AltGr characters, dead keys.
    QTest::newRow("de z") << "de" << 0x1D << 0 << "z" << "y";
    QTest::newRow("de Ctrl+Z undoes") << "de" << 0x1D << 1 << "Ctrl+z" << "Ctrl+y";
    QTest::newRow("de Ctrl+Shift+Z redoes") << "de" << 0x1D << 3 << "Ctrl+Shift+Z" << "Ctrl+Shift+Y";
    QTest::newRow("de Shift+2 is @ with AltGr") << "de" << 0x1F << 2 << "AltGr+at" << "Shift+quotedbl";
    QTest::newRow("de minus") << "de" << 0x2D << 0 << "minus" << "ssharp";
    QTest::newRow("de [ with AltGr") << "de" << 0x2F << 0 << "AltGr+bracketleft" << "udiaeresis";
    QTest::newRow("de ~ with AltGr") << "de" << 0x35 << 2 << "AltGr+asciitilde" << "Shift+degree";
    QTest::newRow("de # without Shift") << "de" << 0x20 << 2 << "numbersign" << "Shift+section";
    // ^ and ` exist on de only as dead keys: never typed through one.
    QTest::newRow("de ^ is only a dead key") << "de" << 0x23 << 2 << "missing asciicircum" << "Shift+ampersand";
    QTest::newRow("de ` is only a dead key") << "de" << 0x35 << 0 << "missing grave" << "dead_circumflex";
    QTest::newRow("de Alt+minus") << "de" << 0x2D << 4 << "Alt+minus" << "Alt+ssharp";

    // fr AZERTY: letters moved, digits need Shift.
    QTest::newRow("fr a") << "fr" << 0x04 << 0 << "a" << "q";
    QTest::newRow("fr w") << "fr" << 0x1A << 0 << "w" << "z";
    QTest::newRow("fr 1 needs Shift") << "fr" << 0x1E << 0 << "Shift+1" << "ampersand";
    QTest::newRow("fr Shift+; is a colon") << "fr" << 0x33 << 2 << "colon" << "Shift+M";
    QTest::newRow("fr Ctrl+1 keeps Shift for the digit") << "fr" << 0x1E << 1 << "Ctrl+Shift+1" << "Ctrl+ampersand";
    QTest::newRow("fr Ctrl+A") << "fr" << 0x04 << 1 << "Ctrl+a" << "Ctrl+q";
    QTest::newRow("fr ^ with AltGr, not the dead key") << "fr" << 0x23 << 2 << "AltGr+asciicircum" << "Shift+6";
    QTest::newRow("fr [ the dead circumflex's place") << "fr" << 0x2F << 0 << "AltGr+bracketleft" << "dead_circumflex";
    QTest::newRow("fr @") << "fr" << 0x1F << 2 << "AltGr+at" << "Shift+2";

    // gb: @ and " swapped, # on its own key.
    QTest::newRow("gb @") << "gb" << 0x1F << 2 << "Shift+at" << "Shift+quotedbl";
    QTest::newRow("gb double quote") << "gb" << 0x34 << 2 << "Shift+quotedbl" << "Shift+at";
    QTest::newRow("gb #") << "gb" << 0x20 << 2 << "numbersign" << "Shift+sterling";
    QTest::newRow("gb ~") << "gb" << 0x35 << 2 << "Shift+asciitilde" << "Shift+notsign";

    // Keys that are not characters stay as they are.
    QTest::newRow("de Enter") << "de" << 0x28 << 0 << "Return" << "Return";
    QTest::newRow("fr Ctrl+F1") << "fr" << 0x3A << 1 << "Ctrl+F1" << "Ctrl+F1";
    QTest::newRow("fr keypad 1") << "fr" << 0x59 << 0 << "KP_End" << "KP_End";
    QTest::newRow("de Shift+Left") << "de" << 0x50 << 2 << "Shift+Left" << "Shift+Left";
    QTest::newRow("de Left Shift as a key") << "de" << 0xE1 << 0 << "Shift_L" << "Shift_L";
}

void LayoutKeymapTest::phoneKeys()
{
    QFETCH(QString, layout);
    QFETCH(int, usage);
    QFETCH(int, modifiers);
    QFETCH(QString, characters);
    QFETCH(QString, positions);

    LayoutNames names;
    names.layout = layout.toStdString();
    const std::shared_ptr<const LayoutKeymap> table = LayoutKeymap::fromNames(names);
    QVERIFY(table);
    QCOMPARE(QString::fromStdString(table->label()), layout);
    const auto keymap = compile(layout);
    QVERIFY(keymap);

    const std::optional<KeyStroke> asCharacter = strokeFor(usage, modifiers, KeyMode::Characters, table.get());
    const std::optional<KeyStroke> asPosition = strokeFor(usage, modifiers, KeyMode::Positions, table.get());
    QVERIFY(asCharacter && asPosition);
    QCOMPARE(played(keymap.get(), *asCharacter), characters);
    QCOMPARE(played(keymap.get(), *asPosition), positions);
    // Without a layout (a backend that does not know it) every key goes by position.
    QCOMPARE(strokeFor(usage, modifiers, KeyMode::Characters, nullptr), asPosition);
}

void LayoutKeymapTest::textBlock_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("us") << "us";
    QTest::newRow("de") << "de";
    QTest::newRow("fr") << "fr";
    QTest::newRow("gb") << "gb";
}

// A text block as the phone sends it (US key + Shift) types itself on every layout.
void LayoutKeymapTest::textBlock()
{
    QFETCH(QString, layout);
    LayoutNames names;
    names.layout = layout.toStdString();
    const std::shared_ptr<const LayoutKeymap> table = LayoutKeymap::fromNames(names);
    const auto keymap = compile(layout);
    QVERIFY(table && keymap);

    // "Meeting 10:30 @home-z" as US usages with Shift (2) where needed.
    const std::pair<int, int> keys[] = {{0x10, 2}, {0x08, 0}, {0x08, 0}, {0x17, 0}, {0x0C, 0}, {0x11, 0}, {0x0A, 0},
                                        {0x2C, 0}, {0x1E, 0}, {0x27, 0}, {0x33, 2}, {0x20, 0}, {0x27, 0}, {0x2C, 0},
                                        {0x1F, 2}, {0x0B, 0}, {0x12, 0}, {0x10, 0}, {0x08, 0}, {0x2D, 0}, {0x1D, 0}};
    QString text;
    for (const auto &[usage, modifiers] : keys) {
        const std::optional<KeyStroke> stroke = strokeFor(usage, modifiers, KeyMode::Characters, table.get());
        QVERIFY(stroke && stroke->evdevCode != 0);
        const std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap.get()));
        for (int i = 0; i < stroke->modifiers.count; ++i)
            xkb_state_update_key(state.get(), stroke->modifiers.codes[std::size_t(i)] + 8, XKB_KEY_DOWN);
        char utf8[8] = {};
        xkb_state_key_get_utf8(state.get(), xkb_keycode_t(stroke->evdevCode + 8), utf8, sizeof utf8);
        text += QString::fromUtf8(utf8);
    }
    QCOMPARE(text, QStringLiteral("Meeting 10:30 @home-z"));
}

// A device that has only some keys (the uinput device): characters are found on those.
void LayoutKeymapTest::keysADeviceLacksAreNotUsed()
{
    LayoutNames names;
    names.layout = "de";
    // The uinput device has Right Alt (100), AltGr on de, but not the keymap's extra
    // ISO_Level3_Shift key (84): "@" is Right Alt + Q there.
    const auto onDevice = LayoutKeymap::fromNames(names, &UinputInjector::hasKey);
    QVERIFY(onDevice);
    QVERIFY(onDevice->find('@'));
    QCOMPARE(onDevice->find('@')->evdevCode, 16); // KEY_Q
    QCOMPARE(onDevice->find('@')->levelModifiers.count, 1);
    QCOMPARE(int(onDevice->find('@')->levelModifiers.codes[0]), 100);
    // With no AltGr key at all, "@" is missing; "z" is not.
    const auto noAltGr = LayoutKeymap::fromNames(names, [](int code) { return code != 100 && code != 84; });
    QVERIFY(noAltGr);
    QVERIFY(!noAltGr->find('@'));
    QVERIFY(noAltGr->find('z'));
    QCOMPARE(noAltGr->find('z')->evdevCode, 21); // KEY_Y
}

void LayoutKeymapTest::unknownLayoutIsNotCompiled()
{
    LayoutNames names;
    names.layout = "no-such-layout";
    QVERIFY(!LayoutKeymap::fromNames(names));
}

QTEST_GUILESS_MAIN(LayoutKeymapTest)
#include "layout_keymap_test.moc"
