/*
 * Pins down how a layer's custom flag and id prefix together decide its kind and the label shown
 * for it, and that a newly made id counts as custom. The rule is asked for in three ways, which
 * must agree.
 */
#include "state/layer_summary.h"

#include <QDateTime>
#include <QTest>

using namespace zentile;
using state::LayerKind;

Q_DECLARE_METATYPE(LayerKind)

class LayerKindTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kind_data();
    void kind();
    void newCustomLayerId();
};

void LayerKindTest::kind_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("id");
    QTest::addColumn<LayerKind>("kind");
    QTest::addColumn<QString>("label");
    QTest::newRow("preset") << false << QStringLiteral("media") << LayerKind::Preset << QStringLiteral("Preset");
    // The flag is looked at first; without it the prefix has no effect.
    QTest::newRow("not custom with custom_ id is a preset")
        << false << QStringLiteral("custom_1700000000000") << LayerKind::Preset << QStringLiteral("Preset");
    QTest::newRow("custom") << true << QStringLiteral("custom_1700000000000") << LayerKind::Custom << QStringLiteral("Custom");
    // Flag set but no "custom_" prefix: a preset that has been changed under its own id.
    QTest::newRow("custom flag on a preset id")
        << true << QStringLiteral("media") << LayerKind::ModifiedPreset << QStringLiteral("Modified preset");
    QTest::newRow("prefix is case-sensitive")
        << true << QStringLiteral("Custom_1") << LayerKind::ModifiedPreset << QStringLiteral("Modified preset");
}

void LayerKindTest::kind()
{
    QFETCH(bool, custom);
    QFETCH(QString, id);
    QFETCH(LayerKind, kind);
    QFETCH(QString, label);
    QCOMPARE(domain::layerKind(custom, id.toStdString()), kind);
    QCOMPARE(state::layerKind(custom, id), kind);
    QCOMPARE(state::layerKind(state::LayerSummary{id, QStringLiteral("Name"), custom, false}), kind);
    QCOMPARE(state::layerKindLabel(kind), label);
}

void LayerKindTest::newCustomLayerId()
{
    // Taking the clock before and after brackets the time inside the id. Both bounds are
    // inclusive, as all three readings may fall in the same millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString id = state::newCustomLayerId();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(id.startsWith(QLatin1String("custom_")));
    bool ok = false;
    // Drops the seven characters of "custom_"; ok turns false if anything but a number follows.
    const qint64 ms = id.mid(7).toLongLong(&ok);
    QVERIFY(ok);
    QVERIFY(ms >= before && ms <= after);
    QCOMPARE(state::layerKind(true, id), LayerKind::Custom);
    QVERIFY(state::isCustomLayerId(id));
}

QTEST_GUILESS_MAIN(LayerKindTest)
#include "layer_kind_test.moc"
