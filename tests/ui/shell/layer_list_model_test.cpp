// The sidebar's rows: a name that came from the phone is shown and read out cut to what a
// tile can show, while the model keeps it exact.
#include "ui/shell/layer_list_model.h"
#include "ui/theme/display_text.h"

#include <QTest>

using namespace zentile;

// Passes each name through a fresh LayerListModel and reads row 0 back through its display and
// accessible-text roles, which have to carry the shortened name, while layers() still returns the
// full one.
class LayerListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longNamesAreCutForTheScreen_data();
    void longNamesAreCutForTheScreen();
};

void LayerListModelTest::longNamesAreCutForTheScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << QStringLiteral("Media") << QStringLiteral("Media");
    // The mark replaces the last character that would fit: one less than the cap, plus U+2026, so
    // the shown text is exactly kMaxDisplayCharacters long.
    QTest::newRow("megabyte") << QString(1024 * 1024, QLatin1Char('n'))
                              << QString(ui::kMaxDisplayCharacters - 1, QLatin1Char('n')) + QChar(0x2026);
    QTest::newRow("fifteen megabytes") << QString(15 * 1024 * 1024, QLatin1Char('m'))
                                       << QString(ui::kMaxDisplayCharacters - 1, QLatin1Char('m')) + QChar(0x2026);
}

void LayerListModelTest::longNamesAreCutForTheScreen()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    ui::LayerListModel model;
    state::LayerSummary summary;
    summary.id = QStringLiteral("media");
    summary.displayName = name;
    summary.hidden = true;
    model.setLayers({summary});
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), shown);
    // The state words follow the already cut name, so a huge name cannot push them out of what is
    // read aloud.
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), shown + QStringLiteral(", preset, hidden"));
    // Compared in full, so a cut made on the way into the model would fail here.
    QCOMPARE(model.layers().front().displayName, name);
}

QTEST_MAIN(LayerListModelTest)
#include "layer_list_model_test.moc"
