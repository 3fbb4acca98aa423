// The simulated phone's presets draw their icons from the studio's icon catalog.
#include "phone_sim/phone_simulator.h"
#include "ui/icons/icon_library.h"

#include <QTest>

#include <set>

using namespace zentile;

// Collects the code points of the whole icon catalog and looks up the icon of each key in the
// simulated phone's built-in presets, so a preset cannot name an icon the catalog lacks.
class PresetIconsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPresetIconIsACatalogCodePoint();
};

void PresetIconsTest::everyPresetIconIsACatalogCodePoint()
{
    std::set<int> catalog;
    for (const ui::IconCategory &category : ui::iconCatalog())
        for (const ui::IconCatalogEntry &entry : category.entries)
            catalog.insert(entry.codePoint);
    int icons = 0;
    for (const tools::PhoneSimulator::Layer &layer : tools::PhoneSimulator::builtInPresets()) {
        for (const domain::SmartKeyPtr &key : layer.definition.keys) {
            // A key may have no icon; it is skipped and not counted.
            if (!key->icon())
                continue;
            ++icons;
            QVERIFY2(catalog.count(int(*key->icon())),
                     qPrintable(QStringLiteral("%1: %2 has icon 0x%3")
                                    .arg(QString::fromStdString(layer.definition.id), QString::fromStdString(key->label()))
                                    .arg(*key->icon(), 0, 16)));
        }
    }
    // Guards against an empty pass: had the presets no icons, the loop would check nothing and
    // still succeed.
    QVERIFY(icons >= 9);
}

QTEST_MAIN(PresetIconsTest)
#include "preset_icons_test.moc"
