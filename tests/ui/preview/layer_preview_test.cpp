/*
 * Tests the preview pane of a layer, from its plain state and geometry up to buttons that send
 * commands to a phone. For each test init() links a LinkServer to a simulated phone over the
 * loopback address, and a LayersController on top of the server serves the pane. setInputs() hands
 * the pane a layer, which it fetches with getLayer; LayerPreviewState decides what the body shows,
 * and GridPreview draws the packed keys. Tests look at both ends: the widgets, and the command
 * lines the phone recorded. Reply delays and failures are set on the phone before the action they
 * are to affect.
 */
#include "ui/preview/grid_preview.h"
#include "ui/preview/layer_preview_pane.h"
#include "ui/theme/elided_label.h"

#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"
#include "state/layers_controller.h"
#include "state/providers.h"
#include "ui/theme/widget_factories.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace zentile;
using ui::PreviewAction;

// Lets a LayerSummary travel as a column of a test table. The macro has to stand outside any
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(state::LayerSummary)

namespace {

// Without col and row the key has no fixed place and the packing chooses one. The label is the
// same for each key, so tests tell keys apart by pointer or by widget type.
domain::SmartKeyPtr key(domain::LayerWidgetType type, int64_t colSpan = 1, int64_t rowSpan = 1,
                        std::optional<int64_t> col = {}, std::optional<int64_t> row = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = "K";
    fields.colSpan = colSpan;
    fields.rowSpan = rowSpan;
    fields.col = col;
    fields.row = row;
    return domain::SmartKey::create(std::move(fields));
}

domain::LayerDefinition layer(const std::string &id, int64_t columns, int64_t rows,
                              std::vector<domain::SmartKeyPtr> keys = {})
{
    domain::LayerDefinition definition;
    definition.id = id;
    definition.displayName = id;
    definition.columns = columns;
    definition.rows = rows;
    definition.keys = std::move(keys);
    return definition;
}

state::LayerSummary summary(const QString &id, bool custom, bool hidden = false, const QString &name = {})
{
    return {id, name.isEmpty() ? id : name, custom, hidden};
}

// The "cmd" of every request line the phone received, heartbeat pings left out.
QStringList commands(const tools::PhoneSimulator &phone)
{
    QStringList result;
    for (const QString &line : phone.requests()) {
        const QString cmd = QJsonDocument::fromJson(line.toUtf8()).object().value("cmd").toString();
        // Pings come at times of the link's own choosing, so counting them would make exact
        // comparisons depend on how long a test takes.
        if (cmd != QLatin1String("ping"))
            result << cmd;
    }
    return result;
}

// The text a tooltip shows: Qt renders it as markup when it looks like markup.
QString shownTooltip(const QString &tooltip)
{
    // A layer name with bold tags in it comes back unchanged if the pane escaped it for the
    // tooltip; set raw, it would lose its tags here and the comparison with the name would fail.
    QTextDocument document;
    if (Qt::mightBeRichText(tooltip))
        document.setHtml(tooltip);
    else
        document.setPlainText(tooltip);
    return document.toPlainText();
}

QStringList texts(const QList<QAbstractButton *> &buttons)
{
    QStringList result;
    for (const QAbstractButton *button : buttons)
        result << button->text();
    return result;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its table,
// so the link, the phone and the counters start fresh for each. The one test object lives through
// all of them.
class LayerPreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void classification_data();
    void classification();
    void removalTexts_data();
    void removalTexts();
    void staleRequestIgnored();
    void geometry_data();
    void geometry();
    void packingDecidesWhatIsDrawn();

    void loadsAndShowsGrid();
    void setActiveDoesNotReload();
    void showSendsFalseThenRefreshesOnce();
    void actionsWaitWhileTheLayerLoads();
    void removal_data();
    void removal();
    void reloadOnlyOnNewIdOrCounter();
    void failureThenRetry();
    void lastOutcomeKeptDuringReload();
    void callbacksRunWhenThePaneIsGone_data();
    void callbacksRunWhenThePaneIsGone();
    void busyButtonsAndFailureNotices_data();
    void busyButtonsAndFailureNotices();
    void editFailureIsShown();
    void unreadableLayerInPlainWords();
    void headerReadableAtMinimumSize();
    void gridCellsForScreenReaders();

private:
    std::unique_ptr<ui::LayerPreviewPane> makePane();
    void setInputs(ui::LayerPreviewPane &pane, const state::LayerSummary &s);

    // The order matters: the controller is built on the server and the server keeps its secret in
    // the directory, so each of these comes after what it needs, and cleanup() goes the other way
    // round.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<link::LinkServer> m_server;
    std::unique_ptr<state::LayersController> m_layers;
    std::unique_ptr<tools::PhoneSimulator> m_phone;
    // Goes to the pane with each call of the setInputs() helper; raising it makes the pane fetch
    // the same layer again.
    int m_counter = 0;
    int m_edits = 0;
    int m_deletions = 0;
};

// Builds the chain from the server to the phone and returns once both are linked, with the request
// log emptied. What the tests count afterwards is therefore their own traffic, apart from pings.
void LayerPreviewTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    link::LinkServer::Options options;
    // Port 0 lets the system pick a free one; the phone learns it from the payload it links with.
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = m_dir->path();
    // Longer than the longest delay set on the phone here, 150 ms, so a slow reply doesn't count
    // as a timeout.
    options.replyTimeout = std::chrono::milliseconds(2000);
    options.unlinkGrace = std::chrono::milliseconds(10);
    m_server = std::make_unique<link::LinkServer>(options);
    QCoro::waitFor(m_server->start());
    m_layers = std::make_unique<state::LayersController>(*m_server);

    m_phone = std::make_unique<tools::PhoneSimulator>();
    using T = domain::LayerWidgetType;
    // Each entry is a layer with two flags, the second being hidden. The layers cover the cases
    // the pane tells apart: a preset, a custom layer, a modified preset and a hidden one.
    m_phone->setLayers({
        {layer("media", 4, 2, {key(T::key), key(T::slider, 1, 2), key(T::jogDial, 2, 1)}), false, false},
        {layer("custom_1700000000000", 3, 3, {key(T::dpad)}), true, false},
        {layer("coding", 8, 2, {key(T::key)}), true, false},
        {layer("secret", 2, 8, {key(T::trackpad)}), false, true},
    });
    QVERIFY(QCoro::waitFor(m_phone->linkWithPayload(m_server->qrPayload())));
    QTRY_VERIFY(m_server->isLinked());
    m_phone->clearRequests();
    m_counter = m_edits = m_deletions = 0;
}

void LayerPreviewTest::cleanup()
{
    m_phone.reset();
    m_layers.reset();
    m_server.reset();
    m_dir.reset();
}

// At a width of 1100 the header has room for text labels, which several tests compare; at 640 the
// buttons would show icons alone. The pane is not shown yet, so a test that needs a visible window
// does that itself.
std::unique_ptr<ui::LayerPreviewPane> LayerPreviewTest::makePane()
{
    auto pane = std::make_unique<ui::LayerPreviewPane>(*m_layers);
    pane->resize(1100, 760);
    return pane;
}

// Passes the current m_counter, so a test that wants a reload raises the counter before calling
// this. The edit callback finishes at once; tests that need a slow or failing edit set their own.
void LayerPreviewTest::setInputs(ui::LayerPreviewPane &pane, const state::LayerSummary &s)
{
    ui::LayerPreviewCallbacks callbacks;
    callbacks.edit = [this]() -> QCoro::Task<> {
        ++m_edits;
        co_return;
    };
    callbacks.deleted = [this] { ++m_deletions; };
    pane.setInputs(s, m_counter, callbacks);
}

void LayerPreviewTest::classification_data()
{
    QTest::addColumn<state::LayerSummary>("layerSummary");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("tooltips");
    QTest::addColumn<QList<int>>("icons");
    QTest::addColumn<QList<bool>>("destructive");

    // The custom flag decides first and the id second: without the flag a layer is a preset
    // whatever its id. With it, an id starting with custom_ gives Delete, and another id gives
    // Revert, since there is a default to go back to.
    QTest::newRow("preset, even with a custom_ id")
        << summary("custom_1700000000000", false) << "Preset" << QStringList{"Duplicate", "Set active", "Hide"}
        << QStringList{"Duplicate as custom", "Set active on phone", "Hide on phone"}
        << QList<int>{0xEF7F, 0xE4CE, 0xF4A1} << QList<bool>{false, false, false};
    QTest::newRow("custom layer, name with markup")
        << summary("custom_1700000000000", true, false, "<b>Mine</b> & co") << "Custom"
        << QStringList{"Duplicate", "Set active", "Hide", "Delete"}
        << QStringList{"Duplicate as custom", "Set active on phone", "Hide on phone", "Delete"}
        << QList<int>{0xEF7F, 0xE4CE, 0xF4A1, 0xE1BB} << QList<bool>{false, false, false, true};
    QTest::newRow("modified preset")
        << summary("coding", true) << "Modified preset" << QStringList{"Duplicate", "Set active", "Hide", "Revert"}
        << QStringList{"Duplicate as custom", "Set active on phone", "Hide on phone", "Revert to default"}
        << QList<int>{0xEF7F, 0xE4CE, 0xF4A1, 0xE68C} << QList<bool>{false, false, false, true};
    QTest::newRow("hidden preset")
        << summary("secret", false, true) << "Preset \u00B7 hidden on phone"
        << QStringList{"Duplicate", "Set active", "Show"}
        << QStringList{"Duplicate as custom", "Set active on phone", "Show on phone"}
        << QList<int>{0xEF7F, 0xE4CE, 0xF4A0} << QList<bool>{false, false, false};
}

void LayerPreviewTest::classification()
{
    QFETCH(state::LayerSummary, layerSummary);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, tooltips);
    QFETCH(QList<int>, icons);
    QFETCH(QList<bool>, destructive);

    QCOMPARE(ui::LayerPreviewState::subtitle(layerSummary), subtitle);
    QList<int> buttonIcons;
    for (const ui::PreviewActionButton &entry : ui::LayerPreviewState::actionButtons(layerSummary))
        buttonIcons << entry.icon;
    QCOMPARE(buttonIcons, icons);

    auto pane = makePane();
    setInputs(*pane, layerSummary);
    // The buttons are disabled while the layer loads, and the loop below wants them enabled.
    QTRY_VERIFY(!pane->state().isLoading());
    QCOMPARE(pane->titleLabel()->text(), layerSummary.displayName);
    QCOMPARE(shownTooltip(pane->titleLabel()->toolTip()), layerSummary.displayName);
    QCOMPARE(pane->subtitleLabel()->text(), subtitle);
    QCOMPARE(pane->editButton()->text(), QStringLiteral("Edit"));
    QCOMPARE(ui::Theme::buttonKind(pane->editButton()), ui::ButtonKind::Filled);
    QCOMPARE(texts(pane->actionButtons()), labels);
    QStringList shownTooltips;
    QList<bool> shownDestructive;
    for (const QAbstractButton *button : pane->actionButtons()) {
        shownTooltips << button->toolTip();
        shownDestructive << button->property("zentileDestructive").toBool();
        QVERIFY(button->isEnabled());
        QCOMPARE(ui::Theme::buttonKind(button), ui::ButtonKind::Outlined);
        QCOMPARE(button->iconSize(), QSize(16, 16));
    }
    QCOMPARE(shownTooltips, tooltips);
    QCOMPARE(shownDestructive, destructive);
}

void LayerPreviewTest::removalTexts_data()
{
    QTest::addColumn<state::LayerSummary>("layerSummary");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("confirm");
    QTest::newRow("modified preset") << summary("coding", true, false, "Coding") << "Revert \"Coding\" to default?"
                                     << "Your modifications are removed; the preset returns to its default layout."
                                     << "Revert";
    QTest::newRow("custom layer") << summary("custom_1", true, false, "Mine") << "Delete \"Mine\"?"
                                  << "This removes the layer from the phone." << "Delete";
    // A preset has nothing to remove. The empty title stands for an empty optional, which
    // removalTexts() compares with has_value().
    QTest::newRow("preset") << summary("media", false) << "" << "" << "";
}

void LayerPreviewTest::removalTexts()
{
    QFETCH(state::LayerSummary, layerSummary);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, confirm);
    const auto removal = ui::LayerPreviewState::removalTexts(layerSummary);
    QCOMPARE(removal.has_value(), !title.isEmpty());
    if (removal) {
        QCOMPARE(removal->title, title);
        QCOMPARE(removal->body, body);
        QCOMPARE(removal->confirm, confirm);
    }
}

// Runs the state without widget or phone. Each beginRequest() returns a new number and outdates
// the one before, so an answer counts only if it carries the latest; the return value says whether
// it was taken.
void LayerPreviewTest::staleRequestIgnored()
{
    using Body = ui::LayerPreviewState::Body;
    ui::LayerPreviewState state;
    QVERIFY(state.setInputs(summary("media", false), 0));
    const quint64 first = state.beginRequest();
    const quint64 second = state.beginRequest();
    QVERIFY(!state.finishRequest(first, layer("media", 4, 2)));
    QCOMPARE(state.body(), Body::Progress);
    QVERIFY(state.isLoading());
    QVERIFY(state.failRequest(second, QStringLiteral("The phone didn't answer in time.")));
    QCOMPARE(state.body(), Body::Error);
    QVERIFY(!state.isLoading());
    // A late answer to the first request changes nothing.
    QVERIFY(!state.finishRequest(first, layer("media", 4, 2)));
    QCOMPARE(state.body(), Body::Error);
}

// The cell is the smaller of inner width / columns and inner height / rows, and the grid is
// centred. For 8 x 2 the inner area is 672 x 512: min(84, 256) = 84, so the grid is 672 x 168, at
// x = 140 + 24 = 164 and y = 120 + (560 - 168) / 2 = 316.
void LayerPreviewTest::geometry_data()
{
    QTest::addColumn<QSizeF>("body");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QRectF>("grid");
    QTest::addColumn<qreal>("cell");
    // Body 1000 x 800: area 720 x 560 at (140, 120), margin 24.
    QTest::newRow("8 x 2") << QSizeF(1000, 800) << 8 << 2 << QRectF(164, 316, 672, 168) << 84.0;
    // Here the height limits the cell: min(672 / 2, 512 / 8) = 64, and x = 140 + (720 - 128) / 2 =
    // 436.
    QTest::newRow("2 x 8") << QSizeF(1000, 800) << 2 << 8 << QRectF(436, 144, 128, 512) << 64.0;
    // A body smaller than 720 x 560 is used whole: 400 x 300 less the margins is 352 x 252, and
    // 252 / 3 = 84.
    QTest::newRow("square in a small body") << QSizeF(400, 300) << 3 << 3 << QRectF(74, 24, 252, 252) << 84.0;
    QTest::newRow("exactly the area") << QSizeF(720, 560) << 1 << 1 << QRectF(104, 24, 512, 512) << 512.0;
}

void LayerPreviewTest::geometry()
{
    QFETCH(QSizeF, body);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QRectF, grid);
    QFETCH(qreal, cell);
    const auto g = ui::GridPreviewGeometry::compute(body, columns, rows);
    QCOMPARE(g.grid, grid);
    QCOMPARE(g.cellWidth, cell);
    QCOMPARE(g.cellHeight, cell);
    QCOMPARE(g.cellRect(columns - 1, rows - 1).bottomRight(), grid.bottomRight());
    QCOMPARE(g.slotRect(1 % columns, 0), g.cellRect(1 % columns, 0).adjusted(3, 3, -3, -3));
    // widgetRect() works from position and span, so no key is needed. The widget spans a full row:
    // for 8 x 2 that is 672 - 6 = 666 wide and 84 - 6 = 78 high.
    const domain::PlacedWidget placed{nullptr, 0, 0, columns, 1};
    QCOMPARE(g.widgetRect(placed), QRectF(grid.left() + 3, grid.top() + 3, columns * cell - 6, cell - 6));
}

// The order of the keys shapes the result. Were the 3 x 2 key placed first, it would fill all six
// cells; as another key goes ahead of it, one cell is taken and the big key finds no room, while
// the single-cell key after it still does.
void LayerPreviewTest::packingDecidesWhatIsDrawn()
{
    using T = domain::LayerWidgetType;
    const auto outside = key(T::key, 1, 1, 7, 0); // column 7 on a 3-column grid
    const auto big = key(T::slider, 3, 2);        // needs the whole grid: never fits
    const auto small = key(T::key);
    ui::GridPreview preview;
    preview.setLayer(layer("x", 3, 2, {outside, big, small}));
    const auto &placed = preview.placed();
    // The fixed key that sticks out goes to the first free cell, the big one is left out,
    // the rest are drawn.
    QCOMPARE(placed.size(), size_t(2));
    QCOMPARE(placed[0].key, outside);
    QCOMPARE(QPoint(placed[0].column, placed[0].row), QPoint(0, 0));
    QCOMPARE(placed[1].key, small);
    QCOMPARE(QPoint(placed[1].column, placed[1].row), QPoint(1, 0));
}

// Follows one load from Progress to Grid and then checks that it cost a single getLayer. The media
// layer's three keys take 1 + 2 + 2 of its eight cells, so none is left out.
void LayerPreviewTest::loadsAndShowsGrid()
{
    auto pane = makePane();
    m_phone->setReplyDelay(std::chrono::milliseconds(50));
    setInputs(*pane, summary("media", false));
    QCOMPARE(pane->state().body(), ui::LayerPreviewState::Body::Progress);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    QCOMPARE(pane->currentBody(), static_cast<QWidget *>(pane->gridPreview()));
    QCOMPARE(pane->gridPreview()->placed().size(), size_t(3));
    QCOMPARE(commands(*m_phone), QStringList{"getLayer"});

    QTest::mouseClick(pane->editButton(), Qt::LeftButton);
    QCOMPARE(m_edits, 1);
}

void LayerPreviewTest::setActiveDoesNotReload()
{
    auto pane = makePane();
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    // The number goes up with each fetch, so an unchanged number later proves that the pane didn't
    // start another one, not even one still unanswered.
    const quint64 request = pane->state().currentRequest();
    m_phone->clearRequests();

    QTest::mouseClick(pane->actionButton(PreviewAction::SetActive), Qt::LeftButton);
    QTRY_COMPARE(m_phone->activeLayerId(), QStringLiteral("media"));
    // Let any follow-up reach the phone before looking.
    QCoro::waitFor(m_server->listLayers());
    // The listLayers is the test's own call from the line above. A refresh or a getLayer caused by
    // the button would show up as a further entry.
    QCOMPARE(commands(*m_phone), (QStringList{"setActiveLayer", "listLayers"}));
    QCOMPARE(pane->state().currentRequest(), request);
}

void LayerPreviewTest::showSendsFalseThenRefreshesOnce()
{
    auto pane = makePane();
    setInputs(*pane, summary("secret", false, true));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    const quint64 request = pane->state().currentRequest();
    m_phone->clearRequests();

    QTest::mouseClick(pane->actionButton(PreviewAction::Show), Qt::LeftButton);
    // The checks below look once, without waiting, so they need the call and the list refresh
    // behind it to be over by now.
    QTRY_VERIFY(!pane->isBusy());
    QVERIFY(!m_phone->layer("secret")->hidden);
    const QJsonObject sent = QJsonDocument::fromJson(m_phone->requests().first().toUtf8()).object();
    QCOMPARE(sent.value("cmd").toString(), QStringLiteral("setLayerHidden"));
    QCOMPARE(sent.value("id").toString(), QStringLiteral("secret"));
    // Compared as a JSON value, since toBool() would give false for a missing field as well.
    QCOMPARE(sent.value("hidden"), QJsonValue(false));
    // The controller refreshes the list once; the layer itself is not fetched again.
    QVERIFY(m_layers->state().hasData());
    QCOMPARE(commands(*m_phone), (QStringList{"setLayerHidden", "listLayers"}));
    QCOMPARE(pane->state().currentRequest(), request);
}

// Walks through three reasons for disabled buttons: the layer is loading, Edit is running, and an
// editor is open on the layer. The first two switch off the whole header, the last leaves Edit
// enabled but not Delete.
void LayerPreviewTest::actionsWaitWhileTheLayerLoads()
{
    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    m_phone->setReplyDelay(std::chrono::milliseconds(150));
    const state::LayerSummary mine = summary("custom_1700000000000", true);
    // Edit that takes a while, as the shell's fetch does.
    auto editDone = std::make_shared<bool>(false);
    ui::LayerPreviewCallbacks callbacks;
    callbacks.edit = [this, editDone]() -> QCoro::Task<> {
        ++m_edits;
        // The phone's 150 ms delay applies to this fetch as well, which leaves time to see the
        // buttons disabled while Edit runs.
        co_await m_layers->fetchLayer(QStringLiteral("custom_1700000000000"));
        *editDone = true;
    };
    callbacks.deleted = [this] { ++m_deletions; };
    pane->setInputs(mine, 0, callbacks);
    QList<QAbstractButton *> header = pane->actionButtons();
    header.prepend(pane->editButton());
    const auto enabled = [&header] {
        QList<bool> result;
        for (QAbstractButton *button : header)
            result << button->isEnabled();
        return result;
    };
    const QList<bool> none{false, false, false, false, false};
    const QList<bool> all{true, true, true, true, true};

    // While the layer loads: nothing, and a press is not kept for later.
    QCOMPARE(enabled(), none);
    QTest::mouseClick(pane->editButton(), Qt::LeftButton);
    QTest::mouseClick(pane->actionButton(PreviewAction::Delete), Qt::LeftButton);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    QCOMPARE(enabled(), all);
    // A round trip to the phone gives a stored click time to take effect, so the zero and the
    // missing dialog below mean something.
    QCoro::waitFor(m_server->listLayers());
    QCOMPARE(m_edits, 0);
    QVERIFY(!pane->findChild<QDialog *>(QStringLiteral("removalDialog")));

    // While Edit's fetch runs, Delete is not live.
    QTest::mouseClick(pane->editButton(), Qt::LeftButton);
    QCOMPARE(m_edits, 1);
    QCOMPARE(enabled(), none);
    QTRY_VERIFY(*editDone);
    QTRY_COMPARE(enabled(), all);

    // An editor open on the layer: Delete stays off until it closes.
    m_layers->beginEditing(mine.id);
    QVERIFY(!pane->actionButton(PreviewAction::Delete)->isEnabled());
    QVERIFY(pane->editButton()->isEnabled());
    m_layers->endEditing(mine.id);
    QVERIFY(pane->actionButton(PreviewAction::Delete)->isEnabled());
}

void LayerPreviewTest::removal_data()
{
    QTest::addColumn<state::LayerSummary>("layerSummary");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("removed");
    QTest::newRow("cancel") << summary("custom_1700000000000", true) << "cancel" << false;
    QTest::newRow("escape") << summary("coding", true) << "escape" << false;
    QTest::newRow("delete confirmed") << summary("custom_1700000000000", true) << "confirm" << true;
    QTest::newRow("revert confirmed") << summary("coding", true) << "confirm" << true;
}

// A removal goes through a confirmation dialog, and nothing may reach the phone until it is
// confirmed. Delete and Revert share this path and the deleteLayer command; the texts and the
// button differ.
void LayerPreviewTest::removal()
{
    QFETCH(state::LayerSummary, layerSummary);
    QFETCH(QString, how);
    QFETCH(bool, removed);

    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    setInputs(*pane, layerSummary);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    m_phone->clearRequests();

    const auto expected = ui::LayerPreviewState::removalTexts(layerSummary);
    QVERIFY(expected);
    const PreviewAction action = layerSummary.id.startsWith("custom_") ? PreviewAction::Delete : PreviewAction::Revert;
    QTest::mouseClick(pane->actionButton(action), Qt::LeftButton);
    auto *dialog = pane->findChild<QDialog *>(QStringLiteral("removalDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), expected->title);
    // The comparison below fixes the order of the buttons, Cancel at 0 and the confirming one at
    // 1, and the clicks further down rely on these positions.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    QCOMPARE(texts(QList<QAbstractButton *>(buttons.begin(), buttons.end())), (QStringList{"Cancel", expected->confirm}));
    QCOMPARE(ui::Theme::buttonKind(buttons[1]), ui::ButtonKind::Filled);

    if (how == "cancel")
        QTest::mouseClick(buttons[0], Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTRY_VERIFY(!pane->findChild<QDialog *>(QStringLiteral("removalDialog")));

    if (removed) {
        QTRY_COMPARE(m_deletions, 1);
        QCOMPARE(commands(*m_phone).first(), QStringLiteral("deleteLayer"));
    } else {
        QCoro::waitFor(m_server->listLayers()); // anything sent before it has arrived by now
        QCOMPARE(commands(*m_phone), QStringList{"listLayers"});
        QCOMPARE(m_deletions, 0);
    }
}

// Calls setInputs() three times. The first loads, the second changes just the name and the hidden
// flag and so updates the header alone, and the third comes with a raised counter and fetches
// again, making two getLayer in all.
void LayerPreviewTest::reloadOnlyOnNewIdOrCounter()
{
    auto pane = makePane();
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    const quint64 request = pane->state().currentRequest();

    // Same id and counter: the header follows, nothing is fetched.
    setInputs(*pane, summary("media", false, true, "Media renamed"));
    QCOMPARE(pane->state().currentRequest(), request);
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("Media renamed"));
    QCOMPARE(texts(pane->actionButtons()), (QStringList{"Duplicate", "Set active", "Show"}));

    ++m_counter;
    setInputs(*pane, summary("media", false));
    // Read at once and not polled: the new request starts inside setInputs().
    QCOMPARE(pane->state().currentRequest(), request + 1);
    QTRY_VERIFY(!pane->state().isLoading());
    QCOMPARE(commands(*m_phone), (QStringList{"getLayer", "getLayer"}));
}

void LayerPreviewTest::failureThenRetry()
{
    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // Has to be set before setInputs(), as the pane starts its fetch in that call. The failure
    // applies to one reply, so the retry further down succeeds.
    m_phone->failNextReply(QStringLiteral("layer_missing"));
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error);
    QCOMPARE(pane->errorLabel()->text(), QStringLiteral("The phone could not do that (layer_missing)"));
    QVERIFY(pane->retryButton()->isVisible());
    QCOMPARE(pane->retryButton()->text(), QStringLiteral("Retry"));
    // The header stays usable.
    QVERIFY(pane->actionButton(PreviewAction::Duplicate)->isVisible());

    QTest::mouseClick(pane->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    QCOMPARE(pane->currentBody(), static_cast<QWidget *>(pane->gridPreview()));
    QCOMPARE(pane->gridPreview()->placed().size(), size_t(3));
    // The body spans the pane under the header, so the 4 x 2 grid gets the full 672 width.
    ui::GridPreview *grid = pane->gridPreview();
    QCOMPARE(grid->width(), pane->width());
    // The area is at most 720 wide, and less two margins of 24 that gives 672; four columns make
    // cells of 672 / 4 = 168, and two rows of them 336.
    QCOMPARE(grid->geometryFor(grid->size()).grid.size(), QSizeF(672, 336));
}

// A pane that has something to show keeps it during a reload, whether grid or error, and swaps it
// when the new outcome arrives. The progress display belongs to a layer without an outcome so far.
void LayerPreviewTest::lastOutcomeKeptDuringReload()
{
    auto pane = makePane();
    setInputs(*pane, summary("coding", true));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);

    m_phone->setReplyDelay(std::chrono::milliseconds(100));
    m_phone->failNextReply(QStringLiteral("busy"));
    ++m_counter;
    setInputs(*pane, summary("coding", true));
    QVERIFY(pane->state().isLoading());
    QCOMPARE(pane->currentBody(), static_cast<QWidget *>(pane->gridPreview()));
    // The failed reload replaces the grid with the error.
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error);
    QCOMPARE(pane->errorLabel()->text(), QStringLiteral("The phone could not do that (busy)"));

    // And a reload after the failure keeps showing the error until it succeeds.
    ++m_counter;
    setInputs(*pane, summary("coding", true));
    QCOMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
}

void LayerPreviewTest::callbacksRunWhenThePaneIsGone_data()
{
    QTest::addColumn<state::LayerSummary>("layerSummary");
    QTest::addColumn<int>("action");
    QTest::newRow("revert") << summary("coding", true) << int(PreviewAction::Revert);
    QTest::newRow("delete") << summary("custom_1700000000000", true) << int(PreviewAction::Delete);
}

// Confirms a removal and destroys the pane before the phone answers. The deleted callback has to
// run all the same, so it can't depend on the pane being alive; here it touches the test object,
// which outlives the pane.
void LayerPreviewTest::callbacksRunWhenThePaneIsGone()
{
    QFETCH(state::LayerSummary, layerSummary);
    QFETCH(int, action);
    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    ui::LayerPreviewCallbacks callbacks;
    callbacks.deleted = [this] { ++m_deletions; };
    pane->setInputs(layerSummary, 0, callbacks);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);

    // Set after the layer has loaded; the 50 ms keep the reply to deleteLayer from arriving before
    // the pane is destroyed.
    m_phone->setReplyDelay(std::chrono::milliseconds(50));
    QTest::mouseClick(pane->actionButton(PreviewAction(action)), Qt::LeftButton);
    auto *dialog = pane->findChild<QDialog *>(QStringLiteral("removalDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChildren<QPushButton *>().at(1), Qt::LeftButton);
    // The shell discards the pane while the list reloads; the callback still runs.
    pane.reset();
    QTRY_COMPARE(m_deletions, 1);
}

void LayerPreviewTest::busyButtonsAndFailureNotices_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("command");
    QTest::newRow("duplicate") << int(PreviewAction::Duplicate) << "putLayer";
    QTest::newRow("set active") << int(PreviewAction::SetActive) << "setActiveLayer";
    QTest::newRow("hide") << int(PreviewAction::Hide) << "setLayerHidden";
}

void LayerPreviewTest::busyButtonsAndFailureNotices()
{
    QFETCH(int, action);
    QFETCH(QString, command);
    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    m_phone->clearRequests();
    m_phone->setReplyDelay(std::chrono::milliseconds(100));

    // A double-click sends one call: the button is disabled while it runs.
    QAbstractButton *button = pane->actionButton(PreviewAction(action));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(button->isEnabled());
    // Requests travel in order, so once this one is answered a second command would be in the log.
    QCoro::waitFor(m_server->listLayers());
    QCOMPARE(commands(*m_phone).count(command), 1);
    QVERIFY(!pane->isShowingNotice());

    // A failure says so in plain words and keeps the phone's code.
    m_phone->setReplyDelay(std::chrono::milliseconds(0));
    m_phone->failNextReply(QStringLiteral("not_found"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(pane->isShowingNotice());
    // This code has a sentence of its own; layer_missing and busy get the general "could not do
    // that" in other tests.
    QCOMPARE(pane->noticeLabel()->text(), QStringLiteral("The phone could not find that layer (not_found)"));
    QVERIFY(button->isEnabled());
}

// Two fetches fail here, for different reasons. The prepared failure is used up by the pane's own
// getLayer, and the one that Edit starts asks for an id the phone doesn't have.
void LayerPreviewTest::editFailureIsShown()
{
    auto pane = makePane();
    pane->show();
    ui::LayerPreviewCallbacks callbacks;
    callbacks.edit = [this]() -> QCoro::Task<> { co_await m_layers->fetchLayer(QStringLiteral("no_such_layer")); };
    m_phone->failNextReply(QStringLiteral("not_found"));
    pane->setInputs(summary("media", false), 0, callbacks);
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error); // the pane's own fetch failed
    QTest::mouseClick(pane->editButton(), Qt::LeftButton);
    QVERIFY(!pane->editButton()->isEnabled());
    QTRY_VERIFY(pane->isShowingNotice());
    QVERIFY(pane->editButton()->isEnabled());
    QVERIFY(pane->noticeLabel()->text().startsWith(QStringLiteral("The phone could")));
}

// The reply says ok but its definition has no rows, so the phone didn't refuse and the error comes
// from reading the layer. The message names the missing field.
void LayerPreviewTest::unreadableLayerInPlainWords()
{
    auto pane = makePane();
    m_phone->replaceNextReply(R"({"ok":true,"definition":{"schemaVersion":2,"id":"media","displayName":"Media",)"
                              R"("columns":4,"keys":[]}})");
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error);
    QCOMPARE(pane->errorLabel()->text(), QStringLiteral("The phone sent a layer this studio can't read (missing \"rows\")"));
}

// Checks that a long name stays readable when space is short, because the buttons give up their
// text. Tooltip and accessible name then have to carry what the text said.
void LayerPreviewTest::headerReadableAtMinimumSize()
{
    // The window's minimum width (880) less the sidebar (240).
    auto pane = makePane();
    pane->resize(640, 560);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    setInputs(*pane, summary("custom_1700000000000", true, true, "Photo editing shortcuts for the big screen"));
    QTRY_VERIFY(pane->titleLabel()->width() >= 200);
    QVERIFY(pane->isHeaderCompact());
    QVERIFY(pane->subtitleLabel()->isVisible());
    QVERIFY(pane->subtitleLabel()->width() >= 200);
    QCOMPARE(shownTooltip(pane->titleLabel()->toolTip()), QStringLiteral("Photo editing shortcuts for the big screen"));
    QList<QAbstractButton *> buttons = pane->actionButtons();
    buttons.append(pane->editButton());
    for (QAbstractButton *button : buttons) {
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->toolTip().isEmpty());
        QVERIFY(!button->accessibleName().isEmpty());
        QVERIFY(button->mapTo(pane.get(), QPoint(button->width(), 0)).x() <= pane->width()); // not clipped
    }

    // With room, the labels come back.
    pane->resize(1200, 560);
    QTRY_VERIFY(!pane->isHeaderCompact());
    QCOMPARE(texts(pane->actionButtons()), (QStringList{"Duplicate", "Set active", "Show", "Delete"}));
}

// A screen reader meets each drawn key as a child cell of the grid, in the order of placed(),
// named by its label and widget type.
void LayerPreviewTest::gridCellsForScreenReaders()
{
    auto pane = makePane();
    pane->show();
    setInputs(*pane, summary("media", false));
    QTRY_COMPARE(pane->currentBody(), static_cast<QWidget *>(pane->gridPreview()));
    ui::GridPreview *grid = pane->gridPreview();
    QAccessibleInterface *gridInterface = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(gridInterface);
    QStringList names;
    for (int i = 0; i < gridInterface->childCount(); ++i) {
        QAccessibleInterface *cell = gridInterface->child(i);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QVERIFY(QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size()).contains(cell->rect()));
        names << cell->text(QAccessible::Name);
    }
    QCOMPARE(names, (QStringList{"K, key", "K, slider", "K, jog dial"}));
    // Where a cell is drawn, its interface is found.
    const QRectF drawn = grid->geometryFor(grid->size()).widgetRect(grid->placed()[1]);
    const QPoint centre = grid->mapToGlobal(drawn.center().toPoint());
    // childAt() takes screen coordinates, hence the mapping above. Both calls must return the same
    // object, so the grid has to keep its child interfaces rather than make a new one per call.
    QCOMPARE(gridInterface->childAt(centre.x(), centre.y()), gridInterface->child(1));
}

QTEST_MAIN(LayerPreviewTest)
#include "layer_preview_test.moc"
