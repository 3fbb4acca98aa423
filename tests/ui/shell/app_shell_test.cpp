// The main window on a real link server (loopback) with a simulated phone. Preview pane
// and editor page are recording fakes handed in through the shell's seams.
#include "state/studio_fixture.h"

#include "ui/shell/app_shell.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/layer_list_view.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/zentile_studio_app.h"
#include "ui/preview/layer_preview_pane.h"
#include "ui/theme/elided_label.h"
#include "ui/theme/ui_icon.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace zentile;
using testing::phoneLayer;
using testing::TestStudio;

namespace {

// The four entries cover the combinations the tests tell apart. The third argument marks a layer
// as custom and the optional fourth as hidden; an id such as custom_old does not by itself make a
// layer custom. Order matters too: tests rely on media being row 0, Mine row 1 and editing row 2.
std::vector<tools::PhoneSimulator::Layer> sampleLayers()
{
    return {phoneLayer("media", "Media", false), phoneLayer("custom_1700000000000", "Mine", true),
            phoneLayer("editing", "Editing", true, true), phoneLayer("custom_old", "Old preset", false, true)};
}

// Records what the shell asks of the preview pane and the editor: the studio's screens with
// those two replaced by recording fakes.
struct FakeViews
{
    // What one route of a preview hands the pane.
    struct Inputs
    {
        // A snapshot taken when the pane is made or updated, so a test can still inspect what an
        // earlier revision was given.
        state::LayerSummary summary;
        int revision = 0;
        std::function<QCoro::Task<>()> onEdit;
        std::function<void()> onDeleted;
    };
    struct Pane
    {
        // QPointer turns null when the widget is destroyed. Tests use that to see that a replaced
        // pane is really gone, while the entry itself stays in the list.
        QPointer<QWidget> widget;
        std::vector<Inputs> inputs; // creation first, then every update
    };
    // Entries are added on creation and not removed, so the size counts the panes ever built. A
    // size that stays at 1 across a refresh proves the shell updated its pane instead of making
    // another.
    std::vector<Pane> panes;
    struct Editor
    {
        QPointer<QWidget> widget;
        std::optional<std::string> layerId;
        // The route's way back to the shell. The fake page has no controls of its own, so a test
        // calls this to play the part of the user leaving the editor.
        std::function<void()> close;
    };
    std::vector<Editor> editors;

    // Both fake preview callbacks go through here, so creation and update record the same data in
    // the same form.
    static Inputs inputsOf(const ui::LayerPreviewRoute &route, const ui::ScreenContext &context)
    {
        // The edit function and the layer id are copied into the closure. A test may call it long
        // after the route and context references have ended, and it still edits the layer this
        // snapshot was made for.
        return {route.layer, route.revision, [edit = context.moves.edit, id = route.layer.id] { return edit(id); },
                context.moves.clearSelection};
    }

    // The studio's screens with the editor replaced; the preview pane too unless `realPreview`.
    ui::ScreenRegistry screens(bool realPreview = false)
    {
        // Starting from the full studio registry keeps the other screens real. The lambdas added
        // below capture this, so the FakeViews object has to outlive every shell that uses the
        // registry.
        ui::ScreenRegistry screens = ui::ScreenRegistry::studio();
        // The condition covers just the one add call that follows, with its two lambdas. The
        // editor below is replaced in either case.
        if (!realPreview)
        screens.add<ui::LayerPreviewRoute>(
            [this](const ui::LayerPreviewRoute &route, const ui::ScreenContext &context, QWidget *parent) -> QWidget * {
                auto *pane = new QWidget(parent);
                panes.push_back({pane, {inputsOf(route, context)}});
                return pane;
            },
            [this](QWidget *pane, const ui::LayerPreviewRoute &route, const ui::ScreenContext &context) {
                // Looks up the entry by widget, so an update lands on the pane it was sent to. The
                // QPointer of a destroyed pane is null and cannot match a live one.
                for (auto &entry : panes) {
                    if (entry.widget == pane)
                        entry.inputs.push_back(inputsOf(route, context));
                }
            });
        screens.add<ui::EditorRoute>(
            [this](const ui::EditorRoute &route, const ui::ScreenContext &context, QWidget *parent) -> QWidget * {
                auto *page = new QWidget(parent);
                // A route without a layer means a new one, recorded as nullopt. With a layer, its
                // id is kept so tests can check which one was opened.
                editors.push_back({page, route.layer ? std::optional(route.layer->id) : std::nullopt, context.close});
                return page;
            });
        return screens;
    }

    // Needs at least one recorded pane, since back() on an empty vector is undefined. With the
    // real preview pane nothing is recorded, so such tests must ask the shell instead. The
    // reference is good only until another pane or update is recorded.
    const Inputs &lastInputs() const { return panes.back().inputs.back(); }
};

// Counts zero while the list is hidden, so a comparison with 4 also proves that the list is
// showing and not a message. It reads the model's rows; the search tests use the view's
// shownCount() instead.
int tileCount(ui::AppShell &shell)
{
    return shell.layerList()->isVisible() ? shell.layerModel()->rowCount() : 0;
}

// Gives an invalid index for an id the model does not hold. Use the result at once: a model index
// is not meant to be kept across changes to the rows.
QModelIndex tile(ui::AppShell &shell, const QString &id)
{
    return shell.layerModel()->indexOf(id);
}

// A click released on the tile of `id`.
void clickTile(ui::AppShell &shell, const QString &id)
{
    // The rectangle is used in viewport coordinates, because an item view takes its mouse events
    // on the viewport. A failed QVERIFY here leaves this helper only; the calling test carries on.
    const QRect rect = shell.layerList()->tileRect(id);
    QVERIFY(rect.isValid());
    QTest::mouseClick(shell.layerList()->viewport(), Qt::LeftButton, {}, rect.center());
}

// A linked studio whose window shows the phone's list.
struct LinkedShell
{
    // The window is sized and shown before the phone links, so the list arrives in a window that
    // is already running, at a known size for the clicks and the in-view check.
    explicit LinkedShell(std::vector<tools::PhoneSimulator::Layer> layers = sampleLayers(), bool trusted = true,
                         bool realPreview = false)
        : studio(testing::StudioOptions{trusted})
        , shell(ui::ScreenServices::of(*studio.state), fakes.screens(realPreview))
    {
        shell.resize(1100, 720);
        shell.show();
        phone = studio.linkPhone(QStringLiteral("Pixel 8"), std::move(layers));
    }
    // Call it inside QVERIFY before anything else: linking may have given no phone, and the wait
    // may time out, both of which return false. It looks at the state and not at the widgets,
    // which is why tests that count tiles still wait for the count.
    bool ready()
    {
        return phone && QTest::qWaitFor([&] { return studio.state->layersProvider().state().hasData()
                                                      && shell.shellState().linkName().has_value(); });
    }

    // The order of these members matters. The shell is built from the studio's state and the
    // fakes' registry, so both come before it, and being destroyed in reverse order it goes before
    // they do.
    TestStudio studio;
    FakeViews fakes;
    ui::AppShell shell;
    std::unique_ptr<tools::PhoneSimulator> phone;
};

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, once per row. Every test builds its own studio, so none depends on what another left
// behind.
class AppShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unlinkedWindowShowsPairing();
    void linkingRefreshesTheList();
    void tilesShowKindAndHiddenIcon_data();
    void tilesShowKindAndHiddenIcon();
    void linkedPhoneWithoutLayers();
    void pillTogglesThePairingView();
    void pairingRequestedBeforeLinkingStays();
    void selectingShowsThePreview();
    void newLinkRefreshesTheList_data();
    void newLinkRefreshesTheList();
    void linkLossClearsTheSelection();
    void linkLossDuringARefreshEndsUnlinked();
    void refreshKeepsTheListAndThePreview();
    void duplicateUpdatesInPlaceWithOneListLayers();
    void storedLayerIsSelectedAndShown_data();
    void storedLayerIsSelectedAndShown();
    void layerOpenInAnEditorCannotBeDeleted();
    void searchFiltersByName();
    void typeAheadFindsALayer_data();
    void typeAheadFindsALayer();
    void failedRefreshKeepsTheSelection();
    void editOpensEditorPagesAndRefreshesOnClose();
    void failedFetchOpensNoEditor();
    void newLayerOpensAnEmptyEditor();
    void openPageEndsWithTheShell();
    void accessibilityNotice_data();
    void accessibilityNotice();
    void defaultViewsHostThePreviewPane();
    void settingsButtonAsksForSettings();
    void keyboardReachesPillAndTiles();
    void accessibleNamesAndRoles();
    void selectionRepaintsTwoRowsRefreshInsertsInPlace();
};

// The shell itself opens nothing here; it just emits a signal. click() delivers it synchronously,
// so the count can be read without waiting.
void AppShellTest::settingsButtonAsksForSettings()
{
    TestStudio studio;
    FakeViews fakes;
    ui::AppShell shell(ui::ScreenServices::of(*studio.state), fakes.screens());
    shell.show();
    QPushButton *settings = shell.settingsButton();
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->toolTip(), QStringLiteral("Settings"));
    QSignalSpy asked(&shell, &ui::AppShell::settingsRequested);
    settings->click();
    QCOMPARE(asked.count(), 1);
}

void AppShellTest::unlinkedWindowShowsPairing()
{
    TestStudio studio;
    FakeViews fakes;
    ui::AppShell shell(ui::ScreenServices::of(*studio.state), fakes.screens());
    shell.show();

    QVERIFY(shell.pairingView());
    // Without a link there is no list to return to, so the pairing view offers no way back.
    QVERIFY(!shell.pairingView()->hasBackAction());
    // The list message settles through the event loop and is waited for; the checks after it read
    // the window as it then stands.
    QTRY_COMPARE(shell.listMessage(), QStringLiteral("Link your phone to see layers"));
    QVERIFY(!shell.newLayerButton()->isEnabled());
    QCOMPARE(shell.linkPill()->text(), QStringLiteral("Not linked"));
    QCOMPARE(shell.linkPill()->iconCodePoint(), ui::icons::kLinkOff);
    QVERIFY(!shell.isShowingAccessibilityNotice());
    // The window's first build started the link server.
    QTRY_VERIFY(studio.server().serverPort() != 0);
}

void AppShellTest::linkingRefreshesTheList()
{
    TestStudio studio;
    FakeViews fakes;
    ui::AppShell shell(ui::ScreenServices::of(*studio.state), fakes.screens());
    shell.show();
    // Waiting for the unlinked message first makes sure the four tiles below come from the link
    // made afterwards.
    QTRY_COMPARE(shell.listMessage(), QStringLiteral("Link your phone to see layers"));

    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), sampleLayers());
    QVERIFY(phone);
    QTRY_COMPARE(tileCount(shell), 4);
    QCOMPARE(shell.linkPill()->text(), QStringLiteral("Pixel 8"));
    QCOMPARE(shell.linkPill()->iconCodePoint(), ui::icons::kLink);
    QVERIFY(shell.newLayerButton()->isEnabled());
    // Nobody asked for pairing here, so the view leaves by itself once a phone links. Had the pill
    // been pressed first, it would stay, as pairingRequestedBeforeLinkingStays checks.
    QVERIFY(!shell.pairingView());
    QVERIFY(shell.isShowingEmptyContent());
}

void AppShellTest::tilesShowKindAndHiddenIcon_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("hiddenIcon");
    QTest::newRow("preset") << "media" << "Preset" << ui::icons::kGridView << false;
    QTest::newRow("custom layer") << "custom_1700000000000" << "Custom" << ui::icons::kDashboardCustomize << false;
    // Marked custom but without the custom_ prefix in its id: this is a changed preset, and it
    // shares the custom icon.
    QTest::newRow("modified preset, hidden") << "editing" << "Modified preset" << ui::icons::kDashboardCustomize
                                             << true;
    // The opposite case. The id has the prefix but the layer is not marked custom, so it must
    // still read as a preset; deciding by the id alone would fail this row.
    QTest::newRow("preset with a custom_ id, hidden") << "custom_old" << "Preset" << ui::icons::kGridView << true;
}

void AppShellTest::tilesShowKindAndHiddenIcon()
{
    QFETCH(QString, id);
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(bool, hiddenIcon);
    LinkedShell linked;
    QVERIFY(linked.ready());
    const QModelIndex t = tile(linked.shell, id);
    QVERIFY(t.isValid());
    QCOMPARE(t.data(ui::LayerListModel::KindLabelRole).toString(), kind);
    QCOMPARE(t.data(ui::LayerListModel::IconRole).toInt(), icon);
    QCOMPARE(t.data(ui::LayerListModel::HiddenRole).toBool(), hiddenIcon);
}

// An empty list still counts as data, so ready() succeeds. The message must then differ from the
// one shown without a link.
void AppShellTest::linkedPhoneWithoutLayers()
{
    LinkedShell linked(std::vector<tools::PhoneSimulator::Layer>{});
    QVERIFY(linked.ready());
    QTRY_COMPARE(linked.shell.listMessage(), QStringLiteral("No layers yet"));
    QCOMPARE(tileCount(linked.shell), 0);
}

// With a phone linked the pill opens and closes the pairing view, and the view has a back action
// because there is a list behind it. Closing by either route lands on the empty content, as no
// layer is selected.
void AppShellTest::pillTogglesThePairingView()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QVERIFY(!shell.pairingView());

    QTest::mouseClick(shell.linkPill(), Qt::LeftButton);
    QVERIFY(shell.pairingView());
    QVERIFY(shell.pairingView()->hasBackAction());
    QTRY_VERIFY(!shell.pairingView()->backButton()->isHidden());

    QTest::mouseClick(shell.linkPill(), Qt::LeftButton);
    QVERIFY(!shell.pairingView());

    // Back to layers closes it too.
    QTest::mouseClick(shell.linkPill(), Qt::LeftButton);
    QTest::mouseClick(shell.pairingView()->backButton(), Qt::LeftButton);
    QVERIFY(!shell.pairingView());
    QVERIFY(shell.isShowingEmptyContent());
}

// A request made before linking is remembered in showPairing(), so the arrival of a phone does not
// take the view away. What changes is that it now has a back action.
void AppShellTest::pairingRequestedBeforeLinkingStays()
{
    TestStudio studio;
    FakeViews fakes;
    ui::AppShell shell(ui::ScreenServices::of(*studio.state), fakes.screens());
    shell.show();
    QTest::mouseClick(shell.linkPill(), Qt::LeftButton);
    QTest::mouseClick(shell.linkPill(), Qt::LeftButton); // while unlinked a tap only ever shows it
    QVERIFY(shell.shellState().showPairing());

    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QTRY_VERIFY(shell.shellState().linkName().has_value());
    QVERIFY(shell.pairingView());
    QVERIFY(shell.pairingView()->hasBackAction());
}

void AppShellTest::selectingShowsThePreview()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    // Pairing is opened first so that the click on a tile has something to close.
    QTest::mouseClick(shell.linkPill(), Qt::LeftButton);
    QVERIFY(shell.pairingView());

    clickTile(shell, QStringLiteral("media"));
    QVERIFY(!shell.pairingView());
    // The pane is built during the click itself, so its count is checked without waiting, unlike
    // the tile's highlight below.
    QCOMPARE(linked.fakes.panes.size(), std::size_t(1));
    QCOMPARE(shell.previewPane(), linked.fakes.panes[0].widget.data());
    QCOMPARE(linked.fakes.lastInputs().summary.id, QStringLiteral("media"));
    QTRY_VERIFY(tile(shell, QStringLiteral("media")).data(ui::LayerListModel::HighlightedRole).toBool());

    // Another layer: the old pane goes, a new one comes.
    clickTile(shell, QStringLiteral("editing"));
    QCOMPARE(linked.fakes.panes.size(), std::size_t(2));
    // The old widget is allowed to go a little later than the switch, so its QPointer is polled
    // until it turns null.
    QTRY_VERIFY(!linked.fakes.panes[0].widget);
    QCOMPARE(linked.fakes.lastInputs().summary.id, QStringLiteral("editing"));
    QVERIFY(linked.fakes.lastInputs().summary.hidden);

    // The deletion callback clears the selection.
    linked.fakes.lastInputs().onDeleted();
    QCOMPARE(shell.shellState().selectedId(), std::nullopt);
    QVERIFY(shell.isShowingEmptyContent());
}

void AppShellTest::newLinkRefreshesTheList_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::newRow("another name") << "Galaxy";
    // A repeated name guards against detecting a new link by comparing names. Pixel 8 after Pixel
    // 8 would look unchanged and the first phone's list would stay.
    QTest::newRow("the same name") << "Pixel 8";
}

// Phone B links while phone A is still linked: B's list replaces A's.
void AppShellTest::newLinkRefreshesTheList()
{
    QFETCH(QString, secondName);
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 4);
    // Selects a layer both phones have. The id alone cannot show that the pane's content went out
    // of date, which is what the check for a second pane is for.
    shell.shellState()._select(QStringLiteral("media"));
    QCOMPARE(linked.fakes.panes.size(), std::size_t(1));

    auto second = linked.studio.linkPhone(secondName, std::vector{phoneLayer("media", "Media B", false),
                                                                   phoneLayer("custom_2", "Second", true)});
    QVERIFY(second);
    // The first phone has four layers and the second two, so a count of 2 can come only from the
    // second one's list.
    QTRY_COMPARE(tileCount(shell), 2);
    QVERIFY(tile(shell, QStringLiteral("custom_2")).isValid());
    QCOMPARE(shell.linkPill()->text(), secondName);
    // The layer of the same id on the new phone gets a new pane.
    QTRY_VERIFY(shell.previewPane());
    QCOMPARE(linked.fakes.panes.size(), std::size_t(2));
    QCOMPARE(linked.fakes.lastInputs().summary.displayName, QStringLiteral("Media B"));
}

void AppShellTest::linkLossClearsTheSelection()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    shell.shellState()._select(QStringLiteral("media"));
    QVERIFY(shell.previewPane());

    linked.phone->unlink();
    // Once the link name is gone, the selection, pairing view and pane are checked without further
    // waiting: they must follow the loss in the same step, with no moment in which a layer of the
    // lost phone is still selected.
    QTRY_COMPARE(shell.shellState().linkName(), std::nullopt);
    QCOMPARE(shell.shellState().selectedId(), std::nullopt);
    // The pairing view is on screen because there is no link, not because it was asked for. The
    // flag staying false is what separates the two reasons.
    QVERIFY(!shell.shellState().showPairing());
    QVERIFY(shell.pairingView());
    QVERIFY(!shell.pairingView()->hasBackAction());
    QVERIFY(!shell.previewPane());
    QTRY_COMPARE(shell.listMessage(), QStringLiteral("Link your phone to see layers"));
    QVERIFY(!shell.newLayerButton()->isEnabled());
}

void AppShellTest::linkLossDuringARefreshEndsUnlinked()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    // A silent phone keeps the listLayers request pending, so the link is certain to go while the
    // refresh is still under way.
    linked.phone->setSilent(true);
    shell.shellState()._refresh();
    QVERIFY(!shell.refreshButton()->isEnabled()); // the list stays while the phone is asked

    // The unanswered listLayers fails when the link goes; the refresh that the link loss
    // starts must still have the last word.
    linked.phone->unlink();
    QTRY_COMPARE(shell.shellState().linkName(), std::nullopt);
    QTRY_COMPARE(shell.listMessage(), QStringLiteral("Link your phone to see layers"));
    // Gives a late failure of the old request a chance to be delivered. Without this turn of the
    // event loop, a message that is overwritten just afterwards would go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(shell.listMessage(), QStringLiteral("Link your phone to see layers"));
}

void AppShellTest::refreshKeepsTheListAndThePreview()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    shell.shellState()._select(QStringLiteral("media"));
    QCOMPARE(linked.fakes.lastInputs().revision, 0);
    QWidget *pane = shell.previewPane();
    QVERIFY(pane);
    // The delay keeps the refresh open during the checks that follow. Clearing the log drops the
    // requests made while linking, so the count at the end is that of this refresh alone.
    linked.phone->setReplyDelay(std::chrono::milliseconds(200));
    linked.phone->clearRequests();

    QTest::mouseClick(shell.refreshButton(), Qt::LeftButton);
    // The list and the pane stay while the phone answers; the pane takes the new revision.
    QVERIFY(!shell.isListLoading());
    QCOMPARE(tileCount(shell), 4);
    QVERIFY(!shell.refreshButton()->isEnabled());
    QCOMPARE(shell.previewPane(), pane);
    // The revision goes from 0 to 1 as soon as the refresh starts, before the phone has answered.
    // It reaches the existing pane through the registry's update function.
    QCOMPARE(linked.fakes.lastInputs().revision, 1);
    QTRY_VERIFY(shell.refreshButton()->isEnabled());
    QCOMPARE(shell.previewPane(), pane);
    QCOMPARE(linked.fakes.panes.size(), std::size_t(1));
    QCOMPARE(linked.phone->requests().filter(QStringLiteral("listLayers")).size(), 1);
}

// Duplicate on the real preview pane: the list and the preview never blank, the copy is
// selected, and the phone hears one listLayers.
void AppShellTest::duplicateUpdatesInPlaceWithOneListLayers()
{
    // Uses the real pane, because Duplicate is one of its own buttons. The recording of previews
    // stays empty in this test.
    LinkedShell linked(sampleLayers(), true, /*realPreview=*/true);
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    clickTile(shell, QStringLiteral("media"));
    auto *pane = qobject_cast<ui::LayerPreviewPane *>(shell.previewPane());
    QVERIFY(pane);
    // Waits until the pane has loaded its layer, so that fetch is over before the log is cleared
    // and the button is pressed.
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Grid);
    linked.phone->setReplyDelay(std::chrono::milliseconds(50));
    linked.phone->clearRequests();
    QStringList blanked;
    // Looks at the window on every state change. A blank that lasts for a single step could fall
    // between two polls of QTRY_COMPARE, but it is caught here.
    connect(&shell.shellState(), &ui::AppShellState::changed, &shell, [&] {
        if (shell.isListLoading())
            blanked << QStringLiteral("list spinner");
        if (shell.isShowingEmptyContent())
            blanked << QStringLiteral("preview hint");
    });

    QTest::mouseClick(pane->actionButton(ui::PreviewAction::Duplicate), Qt::LeftButton);
    QTRY_COMPARE(tileCount(shell), 5);
    QTRY_VERIFY(shell.shellState().selectedId() != std::optional<QString>(QStringLiteral("media")));
    const QString copy = *shell.shellState().selectedId();
    QVERIFY(copy.startsWith(QStringLiteral("custom_")));
    QTRY_VERIFY(shell.previewPane());
    auto *copyPane = qobject_cast<ui::LayerPreviewPane *>(shell.previewPane());
    QTRY_COMPARE(copyPane->state().body(), ui::LayerPreviewState::Body::Grid);
    QCOMPARE(copyPane->titleLabel()->text(), QStringLiteral("Media Copy"));
    QCOMPARE(blanked, QStringList());
    // The quotes are part of the filter, so it matches the quoted word in a request and not the
    // same letters inside a longer name.
    QStringList listRequests = linked.phone->requests().filter(QStringLiteral("\"listLayers\""));
    QCOMPARE(listRequests.size(), 1);
}

void AppShellTest::storedLayerIsSelectedAndShown_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::newRow("list scrolled away") << false;
    QTest::newRow("search hides it") << true;
}

// A new layer pushed from the editor is selected once the list holds it, and its tile is
// scrolled into view, even from the far end of a long list or past the search.
void AppShellTest::storedLayerIsSelectedAndShown()
{
    QFETCH(bool, filtered);
    std::vector<tools::PhoneSimulator::Layer> many;
    // Forty layers make the list longer than the window. The search text matches Layer 3 and Layer
    // 30 to 39, that is 11 of the 40, and does not match Zebra, so the filter has to be cleared
    // before the new tile can show.
    for (int i = 0; i < 40; ++i)
        many.push_back(phoneLayer("layer_" + std::to_string(i), "Layer " + std::to_string(i), false));
    LinkedShell linked(many);
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 40);
    if (filtered)
        QTest::keyClicks(shell.searchField(), QStringLiteral("Layer 3"));
    // Puts the view at the far end from a tile added last, so the in-view check below cannot pass
    // without scrolling.
    shell.layerList()->scrollToTop();

    QTest::mouseClick(shell.newLayerButton(), Qt::LeftButton);
    QCOMPARE(linked.fakes.editors.size(), std::size_t(1));
    domain::LayerDefinition made;
    made.id = "custom_1800000000000";
    made.displayName = "Zebra";
    made.columns = 2;
    made.rows = 2;
    // The push is awaited before the editor closes, as a real editor would store first and then
    // leave. The close callback carries no id, so the shell has to learn by another way which
    // layer to select.
    testing::await(linked.studio.state->layersProvider().pushLayer(made)); // the editor's push
    linked.fakes.editors[0].close();

    const QString id = QStringLiteral("custom_1800000000000");
    QTRY_COMPARE(shell.shellState().selectedId(), std::optional<QString>(id));
    QTRY_VERIFY(shell.previewPane());
    QCOMPARE(linked.fakes.lastInputs().summary.id, id);
    // Empty in both rows: the plain row never typed anything, and in the filtered row the shell
    // has dropped a search that would hide the new layer.
    QCOMPARE(shell.searchField()->text(), QString());
    const QRect tileRect = shell.layerList()->tileRect(id);
    QVERIFY(tileRect.isValid());
    // Contains is true only for the whole rectangle, so a tile cut off at the edge fails. The
    // list's keyboard cursor must have moved to the new tile as well.
    QVERIFY2(shell.layerList()->viewport()->rect().contains(tileRect), "the new tile is in view");
    QCOMPARE(shell.layerList()->currentIndex().data(ui::LayerListModel::IdRole).toString(), id);
}

// Edit holds the layer from its fetch until the editor closes: a delete meanwhile is refused.
void AppShellTest::layerOpenInAnEditorCannotBeDeleted()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    const QString id = QStringLiteral("custom_1700000000000");
    state::LayersController &layers = linked.studio.state->layersProvider();
    // Slows the replies so that the delete below falls within Edit's fetch.
    linked.phone->setReplyDelay(std::chrono::milliseconds(100));

    // A QCoro task starts running when it is called, so the fetch is already under way although it
    // is awaited later. Keeping the task lets the test act in between.
    auto edit = shell.shellState()._edit(id);
    bool refused = false;
    try {
        testing::await(layers.deleteLayer(id)); // pressed while Edit's fetch runs
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY(refused);
    testing::await(std::move(edit));
    QCOMPARE(linked.fakes.editors.size(), std::size_t(1));
    refused = false;
    try {
        testing::await(layers.deleteLayer(id)); // with the editor open
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY(refused);
    // A refusal could also come after the layer was gone, so the phone itself is asked whether it
    // still has it.
    QVERIFY(linked.phone->layer(id).has_value());
    // A second Edit of the same layer opens no second editor.
    testing::await(shell.shellState()._edit(id));
    QCOMPARE(linked.fakes.editors.size(), std::size_t(1));

    linked.fakes.editors[0].close();
    QTRY_VERIFY(shell.pages().empty());
    // The same delete now succeeds, which shows that the refusals came from the open editor and
    // not from the layer or the link.
    testing::await(layers.deleteLayer(id));
    QVERIFY(!linked.phone->layer(id).has_value());
}

void AppShellTest::searchFiltersByName()
{
    auto layers = sampleLayers();
    layers.push_back(phoneLayer("navigation", "Navigation", false));
    LinkedShell linked(layers);
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 5);
    QVERIFY(shell.searchField()->isVisible());
    QCOMPARE(shell.searchField()->placeholderText(), QStringLiteral("Search layers"));

    // Of the five names only Editing contains these letters, and only when case is ignored. Adding
    // x leaves no match, and Backspace brings back the one match that the refresh below must keep.
    QTest::keyClicks(shell.searchField(), QStringLiteral("EDIT"));
    QCOMPARE(shell.layerList()->shownCount(), 1);
    QVERIFY(shell.layerList()->isShown(QStringLiteral("editing")));
    QVERIFY(!shell.layerList()->isShown(QStringLiteral("media")));
    QTest::keyClicks(shell.searchField(), QStringLiteral("x"));
    QCOMPARE(shell.listMessage(), QStringLiteral("No layer name contains \u201CEDITx\u201D"));
    QTest::keyClick(shell.searchField(), Qt::Key_Backspace);

    // A refresh keeps the filter.
    shell.shellState()._refresh();
    // The button is disabled while a refresh runs, so its return marks the point at which the new
    // list is in place.
    QTRY_VERIFY(shell.refreshButton()->isEnabled());
    QCOMPARE(shell.layerList()->shownCount(), 1);

    // Enter opens the first match; Esc shows all again.
    QTest::keyClick(shell.searchField(), Qt::Key_Return);
    QCOMPARE(shell.shellState().selectedId(), std::optional<QString>(QStringLiteral("editing")));
    QTest::keyClick(shell.searchField(), Qt::Key_Escape);
    QCOMPARE(shell.searchField()->text(), QString());
    QCOMPARE(shell.layerList()->shownCount(), 5);
    QVERIFY(shell.layerList()->isShown(QStringLiteral("media")));
}

void AppShellTest::typeAheadFindsALayer_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("whole list") << "" << "nav" << "navigation";
    // Old preset is the only name starting with o. Its id starts with custom, so this row also
    // shows that typing searches the names and not the ids.
    QTest::newRow("second letter run") << "" << "o" << "custom_old";
    // The search for i keeps Media, Mine, Editing and Navigation. Typing n must then go to the one
    // that starts with it, not to Mine or Editing, which merely contain it.
    QTest::newRow("among the matches") << "i" << "n" << "navigation";
}

// With the list focused, typing a name's first letters puts the cursor on it; Enter opens it.
void AppShellTest::typeAheadFindsALayer()
{
    QFETCH(QString, search);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    auto layers = sampleLayers();
    layers.push_back(phoneLayer("navigation", "Navigation", false));
    LinkedShell linked(layers);
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 5);
    QTest::keyClicks(shell.searchField(), search);
    // A widget gets the keyboard focus only in an active window, so the window is activated before
    // the list is focused.
    shell.activateWindow();
    shell.layerList()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(shell.layerList(), typed);
    QCOMPARE(shell.layerList()->currentIndex().data(ui::LayerListModel::IdRole).toString(), found);
    QTest::keyClick(shell.layerList(), Qt::Key_Return);
    QCOMPARE(shell.shellState().selectedId(), std::optional<QString>(found));
}

// A failure takes the list and the pane off the screen but leaves the selected id alone. That is
// why the next successful refresh can bring the same preview back without a click.
void AppShellTest::failedRefreshKeepsTheSelection()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    shell.shellState()._select(QStringLiteral("media"));
    linked.phone->failNextReply(QStringLiteral("storage_full"));

    shell.shellState()._refresh();
    QTRY_COMPARE(shell.listMessage(), QStringLiteral("The phone could not do that (storage_full)"));
    QCOMPARE(shell.shellState().selectedId(), std::optional<QString>(QStringLiteral("media")));
    QVERIFY(shell.isShowingEmptyContent());

    shell.shellState()._refresh();
    QTRY_VERIFY(shell.previewPane());
    QCOMPARE(linked.fakes.lastInputs().summary.id, QStringLiteral("media"));
}

void AppShellTest::editOpensEditorPagesAndRefreshesOnClose()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    shell.shellState()._select(QStringLiteral("custom_1700000000000"));
    // Taken as a copy, so the callbacks stay usable whatever the fakes record later.
    const FakeViews::Inputs inputs = linked.fakes.lastInputs();

    // Pressed twice before the first fetch completes: one page, on that layer.
    inputs.onEdit();
    inputs.onEdit();
    // Opening waits for the layer to be fetched from the phone, so the page appears some time
    // after the presses. Two presses must still give one page and one editor.
    QTRY_COMPARE(int(shell.pages().size()), 1);
    QCOMPARE(linked.fakes.editors.size(), std::size_t(1));
    QCOMPARE(linked.fakes.editors[0].layerId, std::optional<std::string>("custom_1700000000000"));
    QCOMPARE(shell.pages().back(), linked.fakes.editors[0].widget.data());
    // An editor on another layer goes on top.
    testing::await(shell.shellState()._edit(QStringLiteral("media")));
    // The last entry of pages() is the one on top, so closing the editor on media uncovers the
    // first one again.
    QCOMPARE(int(shell.pages().size()), 2);
    QCOMPARE(shell.pages().back(), linked.fakes.editors[1].widget.data());

    linked.fakes.editors[1].close();
    QTRY_COMPARE(int(shell.pages().size()), 1);
    QCOMPARE(shell.pages().back(), linked.fakes.editors[0].widget.data());
    // Each closed editor raises the preview revision by one, giving 1 here and 2 after the other,
    // since either may have changed what the preview shows.
    QCOMPARE(shell.shellState().previewRevision(), 1);
    linked.fakes.editors[0].close();
    QTRY_COMPARE(int(shell.pages().size()), 0);
    QCOMPARE(shell.shellState().previewRevision(), 2);
    QTRY_VERIFY(!linked.fakes.editors[0].widget);
}

// The error travels through the task to whoever awaits it. The page is made only after a
// successful fetch, so neither a page nor an editor may exist afterwards.
void AppShellTest::failedFetchOpensNoEditor()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    bool failed = false;
    try {
        testing::await(linked.shell.shellState()._edit(QStringLiteral("no_such_layer")));
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY(linked.shell.pages().empty());
    QVERIFY(linked.fakes.editors.empty());
}

void AppShellTest::newLayerOpensAnEmptyEditor()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    // A new layer needs no fetch, so the editor is there as soon as the click returns and is not
    // waited for. Closing it raises the revision even though nothing was stored.
    QTest::mouseClick(shell.newLayerButton(), Qt::LeftButton);
    QCOMPARE(linked.fakes.editors.size(), std::size_t(1));
    QCOMPARE(linked.fakes.editors[0].layerId, std::nullopt);
    QCOMPARE(int(shell.pages().size()), 1);

    linked.fakes.editors[0].close();
    QTRY_VERIFY(shell.pages().empty());
    QCOMPARE(shell.shellState().previewRevision(), 1);
}

void AppShellTest::accessibilityNotice_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted: no notice") << true;
    QTest::newRow("not trusted: notice") << false;
}

void AppShellTest::accessibilityNotice()
{
    QFETCH(bool, trusted);
    TestStudio studio(testing::StudioOptions{trusted});
    FakeViews fakes;
    ui::AppShell shell(ui::ScreenServices::of(*studio.state), fakes.screens());
    shell.show();
    QCOMPARE(shell.isShowingAccessibilityNotice(), !trusted);
    if (!trusted) {
        // Searches all descendants, since the button belongs to the notice and not to the shell
        // directly. The visibility test matters because a hidden notice could still own such a
        // button.
        const auto buttons = shell.findChildren<QPushButton *>();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                            [](QPushButton *b) { return b->text() == QLatin1String("How to fix") && b->isVisible(); }));
    }
}

// Runs the studio's own registry without a shell or fakes, to check the real functions that make
// and update the preview pane.
void AppShellTest::defaultViewsHostThePreviewPane()
{
    state::StateOverrides overrides;
    link::LinkServer::Options options;
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
    // temporary directory is declared before the container and so outlives it.
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    QTemporaryDir secrets;
    options.secretDirectory = secrets.path();
    overrides.linkServerOptions = options;
    state::StateContainer container(overrides);

    ui::LayerPreviewRoute route{{QStringLiteral("media"), QStringLiteral("Media"), false, false}, 0};
    int edits = 0;
    ui::ShellMoves moves;
    // Only the edit move is filled in, because it is the only one this test triggers. It counts
    // its calls and finishes at once.
    moves.edit = [&edits](QString) -> QCoro::Task<> {
        ++edits;
        co_return;
    };
    const ui::ScreenServices services = ui::ScreenServices::of(container);
    const ui::ScreenContext context{services, moves, {}};
    QWidget host;
    const ui::ScreenRegistry &screens = ui::ScreenRegistry::studio();
    // The host is declared earlier and so destroyed later. The unique_ptr deletes the pane first,
    // which takes it out of the host's children, so it is not deleted twice.
    std::unique_ptr<QWidget> widget(screens.make(route, context, &host));
    auto *pane = qobject_cast<ui::LayerPreviewPane *>(widget.get());
    QVERIFY(pane);
    QCOMPARE(pane->parentWidget(), &host);
    // No phone is linked to this container's server: the link failure's own text.
    QTRY_COMPARE(pane->state().body(), ui::LayerPreviewState::Body::Error);
    QCOMPARE(pane->errorLabel()->text(), QStringLiteral("No phone linked — scan the QR code first."));
    // Edit still works while the pane shows an error, and it must reach the move handed in through
    // the context.
    QTest::mouseClick(pane->editButton(), Qt::LeftButton);
    QCOMPARE(edits, 1);

    route.revision = 1;
    route.layer.displayName = QStringLiteral("Media (renamed)");
    // The number is read first so the test can tell that the update started exactly one new
    // request, on the same pane. The new title comes from the route and shows at once, with no
    // phone to answer.
    const quint64 request = pane->state().currentRequest();
    screens.update(pane, route, context);
    QCOMPARE(pane->state().currentRequest(), request + 1);
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("Media (renamed)"));
}

void AppShellTest::keyboardReachesPillAndTiles()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 4);
    shell.activateWindow();

    // Tab reaches the pill; Enter and Space act on it.
    shell.refreshButton()->setFocus();
    QTest::keyClick(shell.refreshButton(), Qt::Key_Backtab);
    QTRY_VERIFY(shell.linkPill()->hasFocus());
    QVERIFY(shell.linkPill()->showsFocusRing());
    QTest::keyClick(shell.linkPill(), Qt::Key_Return);
    QVERIFY(shell.pairingView());
    QTest::keyClick(shell.linkPill(), Qt::Key_Space);
    QVERIFY(!shell.pairingView());

    // From the pill, Tab goes on (past "Refresh") to the list, whose first tile takes the focus.
    for (int i = 0; i < 4 && !shell.layerList()->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(shell.layerList()->hasFocus());
    QCOMPARE(shell.layerList()->currentIndex().row(), 0);
    QVERIFY(shell.layerList()->showsFocusRing());
    QTest::keyClick(shell.layerList(), Qt::Key_Down);
    QTest::keyClick(shell.layerList(), Qt::Key_Down);
    // Two steps down from row 0 reach row 2, which is editing. The later Up goes to row 1, Mine,
    // so Enter and Space are each checked on a different layer.
    QCOMPARE(shell.layerList()->currentIndex().row(), 2);
    QCOMPARE(shell.shellState().selectedId(), std::nullopt); // moving the focus selects nothing
    QTest::keyClick(shell.layerList(), Qt::Key_Return);
    QCOMPARE(shell.shellState().selectedId(), std::optional<QString>(QStringLiteral("editing")));
    QTest::keyClick(shell.layerList(), Qt::Key_Up);
    QTest::keyClick(shell.layerList(), Qt::Key_Space);
    QCOMPARE(shell.shellState().selectedId(), std::optional<QString>(QStringLiteral("custom_1700000000000")));
    QVERIFY(shell.previewPane());
}

void AppShellTest::accessibleNamesAndRoles()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 4);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(shell.layerList());
    QVERIFY(list);
    QStringList names;
    // The list may expose other children, such as scroll bars, so only those with the list item
    // role are collected. Their names must speak what sighted users read from the icons: the kind,
    // and whether the layer is hidden.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *child = list->child(i);
        if (child && child->role() == QAccessible::ListItem)
            names << child->text(QAccessible::Name);
    }
    QCOMPARE(names, QStringList({QStringLiteral("Media, preset"), QStringLiteral("Mine, custom layer"),
                                 QStringLiteral("Editing, modified preset, hidden"),
                                 QStringLiteral("Old preset, preset, hidden")}));

    QAccessibleInterface *pill = QAccessible::queryAccessibleInterface(shell.linkPill());
    QVERIFY(pill);
    QCOMPARE(pill->role(), QAccessible::Button);
    // The visible text is just the phone's name. The spoken name adds the context that the icon
    // gives on screen.
    QCOMPARE(pill->text(QAccessible::Name), QStringLiteral("Linked to Pixel 8"));

    auto *logo = shell.findChild<QLabel *>(QStringLiteral("logo"));
    QVERIFY(logo);
    QCOMPARE(QAccessible::queryAccessibleInterface(logo)->text(QAccessible::Name), QStringLiteral("Zentile Studio"));
}

void AppShellTest::selectionRepaintsTwoRowsRefreshInsertsInPlace()
{
    LinkedShell linked;
    QVERIFY(linked.ready());
    ui::AppShell &shell = linked.shell;
    QTRY_COMPARE(tileCount(shell), 4);
    // The spies start after the list has filled, so the rows added while linking are not counted.
    QSignalSpy changedRows(shell.layerModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(shell.layerModel(), &QAbstractItemModel::modelReset);

    clickTile(shell, QStringLiteral("media"));
    QCOMPARE(changedRows.count(), 1);
    clickTile(shell, QStringLiteral("editing"));
    // The first click changed one row, as nothing was selected before. The second changes two, so
    // 1 + 2 = 3, and the order is fixed as well: first row 0 loses its highlight, then row 2 gains
    // it.
    QCOMPARE(changedRows.count(), 3); // the old row and the new one
    QCOMPARE(changedRows.at(1).at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changedRows.at(2).at(0).value<QModelIndex>().row(), 2);
    QCOMPARE(resets.count(), 0);

    // A layer added in the middle, one gone, one renamed: rows change in place.
    QSignalSpy inserted(shell.layerModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(shell.layerModel(), &QAbstractItemModel::rowsRemoved);
    auto layers = sampleLayers();
    // The phone's list becomes media, navigation, Mine, editing: one added at row 1, custom_old
    // dropped from the end and media renamed. The count is 4 as before, so it takes the spies to
    // show what happened.
    layers.insert(layers.begin() + 1, phoneLayer("navigation", "Navigation", false));
    layers.pop_back();
    layers[0].definition.displayName = "Media 2";
    linked.phone->setLayers(layers);
    changedRows.clear();
    QTest::mouseClick(shell.refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(shell.refreshButton()->isEnabled());
    QCOMPARE(tileCount(shell), 4);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row, so the new layer went straight to
    // its place at row 1.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.count(), 1);
    // Only the renamed row reports changed data. Rows that were merely pushed down by the
    // insertion must not be announced as changed.
    QCOMPARE(changedRows.count(), 1);
    QCOMPARE(tile(shell, QStringLiteral("media")).data().toString(), QStringLiteral("Media 2"));
    // The highlight follows the layer and not the row number: editing was at row 2 and is now at
    // row 3.
    QVERIFY(tile(shell, QStringLiteral("editing")).data(ui::LayerListModel::HighlightedRole).toBool());
}

// The shell goes while an editor page is open: whoever awaits the page is not left hanging.
void AppShellTest::openPageEndsWithTheShell()
{
    TestStudio studio;
    FakeViews fakes;
    // Held by a unique_ptr so that the shell can be destroyed in the middle of the test, while the
    // studio and the fakes live on.
    auto shell = std::make_unique<ui::AppShell>(ui::ScreenServices::of(*studio.state), fakes.screens());
    // The task runs at once up to the point where it waits for the page to close, so the page
    // exists before anything awaits it.
    QCoro::Task<> page = shell->openEditorPage(std::nullopt);
    QCOMPARE(int(shell->pages().size()), 1);
    shell.reset();
    // The task was still pending when the shell went. Awaiting it now can return only if the
    // shell's destruction finished it.
    testing::await(std::move(page));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
