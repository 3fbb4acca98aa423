/*
 * Checks the tables that turn HID usages and button numbers into Linux input codes, X11 keysyms
 * and X11 buttons. The data-driven tests compare chosen entries and the values just outside the
 * tables, turning an empty lookup result into -1 or 0 so that "no key" fits in a row. The other
 * tests walk whole ranges or tables to prove coverage, distinct codes and agreement with the list
 * of media keys on offer.
 */
#include "injector/hid_keymap.h"

#include "domain/layers/media_keys.h"

#include <QSet>
#include <QTest>

using namespace zentile;
using namespace zentile::injector;

class HidKeymapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyboardUsage_data();
    void keyboardUsage();
    void everyCatalogUsageHasAKey();
    void keysAreDistinct();
    void consumerUsage_data();
    void consumerUsage();
    void mediaKeysAreTheConsumerTable();
    void pointerButton_data();
    void pointerButton();
};

void HidKeymapTest::keyboardUsage_data()
{
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("evdevCode"); // -1: no key
    // Linux input codes as the kernel's HID driver assigns them to the same physical keys.
    QTest::newRow("A") << 0x04 << 30;
    // Usages follow the alphabet but input codes follow key positions: A to Z is 25 usages apart
    // and only 14 codes apart, so no fixed offset can replace the table.
    QTest::newRow("Z") << 0x1D << 44;
    QTest::newRow("1") << 0x1E << 2;
    // Zero comes after nine in both numberings: 0x1E + 9 = 0x27 and 2 + 9 = 11.
    QTest::newRow("0") << 0x27 << 11;
    QTest::newRow("Enter") << 0x28 << 28;
    QTest::newRow("Space") << 0x2C << 57;
    QTest::newRow("non-US # shares the backslash position") << 0x32 << 43;
    QTest::newRow("/") << 0x38 << 53;
    QTest::newRow("F1") << 0x3A << 59;
    // F11 doesn't continue from F1: ten usages on would be 59 + 10 = 69, which is Num Lock, so the
    // code jumps to 87.
    QTest::newRow("F11") << 0x44 << 87;
    QTest::newRow("F24") << 0x73 << 194;
    QTest::newRow("Print Screen") << 0x46 << 99;
    QTest::newRow("Home") << 0x4A << 102;
    QTest::newRow("Delete") << 0x4C << 111;
    QTest::newRow("Up") << 0x52 << 103;
    QTest::newRow("Num Enter") << 0x58 << 96;
    QTest::newRow("Num 0") << 0x62 << 82;
    QTest::newRow("102nd key") << 0x64 << 86;
    QTest::newRow("Menu") << 0x65 << 127;
    QTest::newRow("Left Ctrl") << 0xE0 << 29;
    QTest::newRow("Right GUI") << 0xE7 << 126;
    QTest::newRow("no event") << 0x00 << -1;
    QTest::newRow("error roll-over") << 0x01 << -1;
    QTest::newRow("reserved") << 0xA5 << -1;
    // The first usage after Right GUI at 0xE7, so it catches a modifier range that runs one too
    // far.
    QTest::newRow("beyond the modifiers") << 0xE8 << -1;
    QTest::newRow("255") << 0xFF << -1;
}

void HidKeymapTest::keyboardUsage()
{
    QFETCH(int, usage);
    QFETCH(int, evdevCode);
    // Input codes are never negative, so -1 can only mean that the lookup found nothing.
    QCOMPARE(keymap::evdevCodeForUsage(usage).value_or(-1), evdevCode);
}

void HidKeymapTest::everyCatalogUsageHasAKey()
{
    // The studio's key catalog spans usages 4..99 (letters through keypad).
    for (int usage = 4; usage <= 99; ++usage)
        QVERIFY2(keymap::evdevCodeForUsage(usage).has_value(), qPrintable(QString::number(usage)));
    // The eight modifiers lie far above the catalog range, so they get a loop of their own.
    for (int usage = 0xE0; usage <= 0xE7; ++usage)
        QVERIFY(keymap::isModifierUsage(usage) && keymap::evdevCodeForUsage(usage));
    // The neighbours on both sides must be rejected, which pins the range to exactly 0xE0 to 0xE7.
    QVERIFY(!keymap::isModifierUsage(0xDF) && !keymap::isModifierUsage(0xE8));
}

void HidKeymapTest::keysAreDistinct()
{
    // Two usages on one code would make one key stand for another; only non-US # is an alias.
    QSet<int> codes;
    for (const keymap::KeyboardKey &key : keymap::kKeyboard) {
        // Skipped because it shares code 43 with the backslash key and would be reported as a
        // duplicate. A further alias added to the table fails here until it is excepted too.
        if (key.usage == 0x32)
            continue;
        QVERIFY2(!codes.contains(key.evdevCode), qPrintable(QString::number(key.usage, 16)));
        codes.insert(key.evdevCode);
    }
}

void HidKeymapTest::consumerUsage_data()
{
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("evdevCode"); // -1: no key
    QTest::addColumn<uint>("keysym");
    QTest::newRow("play/pause") << 0xCD << 164 << 0x1008FF14u;
    QTest::newRow("next track") << 0xB5 << 163 << 0x1008FF17u;
    QTest::newRow("previous track") << 0xB6 << 165 << 0x1008FF16u;
    QTest::newRow("stop") << 0xB7 << 166 << 0x1008FF15u;
    QTest::newRow("mute") << 0xE2 << 113 << 0x1008FF12u;
    QTest::newRow("volume up") << 0xE9 << 115 << 0x1008FF13u;
    QTest::newRow("volume down") << 0xEA << 114 << 0x1008FF11u;
    // Cut to eight bits, 0x223 would become 0x23, so this row fails if a usage is narrowed to a
    // byte on the way.
    QTest::newRow("AC home, a 16-bit usage") << 0x223 << 172 << 0x1008FF18u;
    // The u suffix matters: the column holds uint, and Qt Test requires the type streamed in to
    // match it.
    QTest::newRow("unassigned") << 0x01 << -1 << 0u;
    QTest::newRow("high usage without a key") << 0xFFFF << -1 << 0u;
}

void HidKeymapTest::consumerUsage()
{
    QFETCH(int, usage);
    QFETCH(int, evdevCode);
    QFETCH(uint, keysym);
    const auto key = keymap::consumerKey(usage);
    QCOMPARE(key ? int(key->evdevCode) : -1, evdevCode);
    QCOMPARE(key ? uint(key->keysym) : 0u, keysym);
}

void HidKeymapTest::mediaKeysAreTheConsumerTable()
{
    // The key editor offers exactly the usages this table plays, in the same order: one it
    // offers without a key here would do nothing on the desktop, one played here but not
    // offered could not be chosen.
    QStringList offered;
    // Usage and name go into one string, so a mismatch shows which key differs.
    for (const domain::MediaKey &key : domain::kMediaKeys)
        offered.append(QStringLiteral("0x%1 %2").arg(key.usage, 0, 16).arg(QString::fromLatin1(key.name)));
    QStringList played;
    for (const keymap::ConsumerKey &key : keymap::kConsumer) {
        const std::optional<std::string> name = domain::mediaKeyName(key.usage);
        // A usage without a name gets a marker text, so it shows up as a difference instead of
        // being dropped.
        played.append(QStringLiteral("0x%1 %2").arg(key.usage, 0, 16).arg(QString::fromStdString(name.value_or("(not offered)"))));
    }
    QCOMPARE(played, offered);
    // The list comparison would still pass if both tables repeated the same key; a set drops
    // repeats, so its size would then fall below the table's.
    QSet<int> usages;
    for (const domain::MediaKey &key : domain::kMediaKeys)
        usages.insert(int(key.usage));
    QCOMPARE(usages.size(), int(domain::kMediaKeys.size()));
}

void HidKeymapTest::pointerButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x11Button"); // -1: no button
    QTest::addColumn<int>("evdevCode");
    QTest::newRow("1 left") << 1 << 1 << 0x110;
    // X11 numbers the middle button 2 and the right one 3, the reverse of the order here, while
    // the input codes simply count up from 0x110.
    QTest::newRow("2 right") << 2 << 3 << 0x111;
    QTest::newRow("3 middle") << 3 << 2 << 0x112;
    // X11 uses buttons 4 to 7 for scrolling, so back and forward are 8 and 9; passing 4 through
    // unchanged would scroll.
    QTest::newRow("4 back") << 4 << 8 << 0x113;
    QTest::newRow("5 forward") << 5 << 9 << 0x114;
    // 0 and 6 lie just outside the valid 1 to 5, so they catch an index that is off by one at
    // either end.
    QTest::newRow("0") << 0 << -1 << -1;
    QTest::newRow("6") << 6 << -1 << -1;
}

void HidKeymapTest::pointerButton()
{
    QFETCH(int, button);
    QFETCH(int, x11Button);
    QFETCH(int, evdevCode);
    const auto entry = keymap::pointerButton(button);
    QCOMPARE(entry ? int(entry->x11Button) : -1, x11Button);
    QCOMPARE(entry ? int(entry->evdevCode) : -1, evdevCode);
}

QTEST_GUILESS_MAIN(HidKeymapTest)
#include "hid_keymap_test.moc"
