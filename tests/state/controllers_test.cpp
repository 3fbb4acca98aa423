// LinkController and LayersController against a real link server on loopback and a
// simulated phone.
#include "state/studio_fixture.h"

#include "link/link_exception.h"
#include "state/failure_text.h"
#include "state/layers_controller.h"
#include "state/link_controller.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace zentile;
using testing::phoneLayer;
using testing::TestStudio;

namespace {

// Keeps the controller's order, so comparing with a literal list checks both which layers there
// are and how they are sorted.
QStringList ids(const std::vector<state::LayerSummary> &layers)
{
    QStringList result;
    for (const auto &layer : layers)
        result << layer.id;
    return result;
}

// The order matters to the callers: refreshLoadsTheList() expects the hidden layer at index 2 and
// setHiddenRefreshesAndSetActiveDoesNot() expects "media" at index 0. Only "editing" starts
// hidden.
std::vector<tools::PhoneSimulator::Layer> threeLayers()
{
    return {phoneLayer("media", "Media", false), phoneLayer("custom_1700000000000", "Mine", true),
            phoneLayer("editing", "Editing", true, true)};
}

// The requests the phone has received, in order, by command name. Pings are left out because they
// are not part of what a test asked for and would upset the exact lists compared below.
QStringList commands(const tools::PhoneSimulator &phone)
{
    QStringList result;
    for (const QString &line : phone.requests()) {
        // A request without "cmd" yields an empty string, which is not "ping", so it stays in the
        // result and makes the comparison fail instead of vanishing.
        const QString cmd = QString::fromStdString(domain::parseJson(line.toStdString()).value("cmd", std::string()));
        if (cmd != QLatin1String("ping"))
            result << cmd;
    }
    return result;
}

} // namespace

// Each test builds its own TestStudio, so no link, list or setting passes from one to the next. A
// slot ending in _data supplies the rows for the test of the same name, which runs once per row.
class ControllersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshWhileUnlinkedGivesEmptyListAtOnce();
    void linkNameFollowsTheServer_data();
    void linkNameFollowsTheServer();
    void refreshLoadsTheList();
    void refreshFailureBecomesErrorState();
    void refreshKeepsTheListOnScreen();
    void layerOpenInAnEditorIsNotDeleted();
    void duplicateAsCustomStoresACopy();
    void failedDeleteLeavesTheList();
    void setHiddenRefreshesAndSetActiveDoesNot();
    void slowPhoneEndsTheLink();
    void newPhoneAnnouncesANewLink_data();
    void newPhoneAnnouncesANewLink();
    void listenFailureIsToldAndRetried();
};

void ControllersTest::refreshWhileUnlinkedGivesEmptyListAtOnce()
{
    TestStudio studio;
    // The server is up but no phone has linked; the controller must still be in its initial
    // loading state at this point.
    QVERIFY(studio.waitListening());
    state::LayersController &layers = studio.state->layersProvider();
    QVERIFY(layers.state().isLoading());
    QSignalSpy changes(&layers, &state::LayersController::stateChanged);

    // A QCoro task starts running when it is called, so by the time refresh() returns it has gone
    // as far as it can without the event loop. Keeping the task lets the test ask whether that was
    // the whole way.
    auto refresh = layers.refresh();
    // Completed without waiting for anything: no request was made.
    QVERIFY(refresh.isReady());
    // One signal only: the step goes straight from the initial loading state to data, with no
    // second announcement of loading.
    QCOMPARE(changes.count(), 1);
    QVERIFY(layers.state().hasData());
    QVERIFY(layers.layers().has_value());
    QVERIFY(layers.layers()->empty());
}

void ControllersTest::linkNameFollowsTheServer_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::newRow("device name from the hello") << QStringLiteral("Pixel 8") << QStringLiteral("Pixel 8");
    // The simulated phone connects over loopback, so its address is 127.0.0.1.
    QTest::newRow("no device name: the phone's address") << QString() << QStringLiteral("127.0.0.1");
    // Two spaces are not an empty string, so a plain emptiness check would let them through as the
    // name.
    QTest::newRow("blank device name: the phone's address") << QStringLiteral("  ") << QStringLiteral("127.0.0.1");
}

void ControllersTest::linkNameFollowsTheServer()
{
    QFETCH(QString, device);
    QFETCH(QString, expected);
    TestStudio studio;
    state::LinkController &link = studio.state->connectionProvider();
    // The controller is fetched before any phone links, so the spy set up next sees the name both
    // appear and go.
    QCOMPARE(link.linkName(), std::nullopt);
    QSignalSpy changes(&link, &state::LinkController::linkNameChanged);

    auto phone = studio.linkPhone(device);
    QVERIFY(phone);
    // The name arrives through the event loop, so it is polled for rather than read once.
    QTRY_COMPARE(link.linkName(), std::optional<QString>(expected));
    // A single change means no passing value, such as the address first and the device name after
    // it.
    QCOMPARE(changes.count(), 1);

    phone->unlink();
    QTRY_COMPARE(link.linkName(), std::nullopt);
    QCOMPARE(changes.count(), 2);
}

void ControllersTest::refreshLoadsTheList()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    // Reads the status inside the slot, at the moment of each signal; looking only after the
    // refresh would show just the final state.
    std::vector<state::LayersState::Status> seen;
    connect(&layers, &state::LayersController::stateChanged, this,
            [&] { seen.push_back(layers.state().status); });

    testing::await(layers.refresh());
    // With no list to show yet, a linked refresh announces loading before the data, unlike the
    // unlinked case, which signals once.
    QCOMPARE(seen, (std::vector{state::LayersState::Status::Loading, state::LayersState::Status::Data}));
    QCOMPARE(ids(*layers.layers()), (QStringList{"media", "custom_1700000000000", "editing"}));
    QCOMPARE(layers.state().layers.at(2).hidden, true);
    // One request in total also shows that linking by itself does not fetch the list.
    QCOMPARE(commands(*phone), QStringList{"listLayers"});
}

void ControllersTest::refreshFailureBecomesErrorState()
{
    TestStudio studio;
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    // Set after linking, so that the failure falls on the reply to listLayers.
    phone->failNextReply(QStringLiteral("storage_full"));

    testing::await(layers.refresh()); // never throws
    QVERIFY(layers.state().hasError());
    QCOMPARE(layers.state().errorText, QStringLiteral("The phone could not do that (storage_full)"));
    // A failure leaves no list at all, which callers can tell apart from the empty list of an
    // unlinked studio.
    QVERIFY(!layers.layers().has_value());
}

// A list already shown stays, marked as refreshing, until the new one replaces it; one
// listLayers per refresh.
void ControllersTest::refreshKeepsTheListOnScreen()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    testing::await(layers.refresh());
    // Forgets the first refresh's request, so the count at the end covers the second one alone.
    phone->clearRequests();
    phone->setLayers({phoneLayer("media", "Media", false)});
    phone->setReplyDelay(std::chrono::milliseconds(100));
    QStringList seen;
    connect(&layers, &state::LayersController::stateChanged, this, [&] {
        const state::LayersState &now = layers.state();
        // Packs status, number of layers and the refreshing flag into one string per signal. While
        // the old list is kept this ends in ":3:1", and once the phone's single layer has arrived
        // in ":1:0".
        seen << QStringLiteral("%1:%2:%3").arg(int(now.status)).arg(now.layers.size()).arg(now.refreshing);
    });

    // The task is held, not awaited, so the next checks see the state while the reply is still
    // outstanding.
    auto refreshing = layers.refresh();
    QVERIFY(layers.state().hasData());
    QVERIFY(layers.state().refreshing);
    QCOMPARE(ids(layers.state().layers), (QStringList{"media", "custom_1700000000000", "editing"}));
    testing::await(std::move(refreshing));
    // Taken from the enum, so the expected strings do not depend on the numeric value of Data.
    const QString data = QString::number(int(state::LayersState::Status::Data));
    QCOMPARE(seen, (QStringList{data + ":3:1", data + ":1:0"}));
    QCOMPARE(commands(*phone), QStringList{"listLayers"});
}

// From Edit's fetch until the editor closes, the layer cannot be deleted: the request is
// not even sent.
void ControllersTest::layerOpenInAnEditorIsNotDeleted()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    const QString id = QStringLiteral("custom_1700000000000");
    QSignalSpy editing(&layers, &state::LayersController::editingChanged);
    layers.beginEditing(id);
    // Edits are counted per layer, and editingChanged marks only the first begin and the last end:
    // one signal after two begins, two after both ends. Every beginEditing() therefore needs its
    // own endEditing().
    layers.beginEditing(id); // a second editor on the same layer
    QCOMPARE(editing.count(), 1);

    QString text;
    // Goes through failureText() to check the wording the user would read. If deleteLayer() did
    // not throw, text would stay empty and the comparison below would fail.
    try {
        testing::await(layers.deleteLayer(id));
    } catch (...) {
        text = state::failureText(std::current_exception());
    }
    QCOMPARE(text, QStringLiteral("This layer is open in the editor: close the editor before deleting it"));
    QVERIFY(phone->layer(id).has_value());
    QVERIFY(commands(*phone).isEmpty());

    layers.endEditing(id);
    // One of the two editors is still open, so the layer stays protected.
    QVERIFY(layers.isBeingEdited(id));
    layers.endEditing(id);
    QVERIFY(!layers.isBeingEdited(id));
    QCOMPARE(editing.count(), 2);
    // The same call now goes through, which shows that the open editor was the only thing holding
    // it back.
    testing::await(layers.deleteLayer(id));
    QVERIFY(!phone->layer(id).has_value());
}

void ControllersTest::duplicateAsCustomStoresACopy()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    QStringList stored;
    // A failed QVERIFY in the lambda returns from the lambda only. The id is then not added to
    // stored, so the comparison after the await fails as well.
    connect(&layers, &state::LayersController::layerStored, this, [&](const QString &id) {
        // Told once the refreshed list holds the copy.
        QVERIFY(std::any_of(layers.state().layers.begin(), layers.state().layers.end(),
                            [&](const auto &l) { return l.id == id; }));
        stored << id;
    });

    const QString newId = testing::await(layers.duplicateAsCustom(QStringLiteral("media")));
    QCOMPARE(stored, QStringList{newId});
    QVERIFY2(newId.startsWith(QLatin1String("custom_")), qPrintable(newId));
    // Skips the seven characters of "custom_"; custom_1700000000000 gives 1700000000000.
    // toLongLong() returns 0 for text that is not a number or does not fit, so the check rejects
    // both.
    QVERIFY(newId.mid(7).toLongLong() > 0);

    QVERIFY(layers.state().hasData());
    const auto &list = layers.state().layers;
    const auto copy = std::find_if(list.begin(), list.end(), [&](const auto &l) { return l.id == newId; });
    QVERIFY(copy != list.end());
    QCOMPARE(copy->displayName, QStringLiteral("Media Copy"));
    QVERIFY(copy->custom);
    // The source is unchanged, and the copy is not made active.
    QCOMPARE(phone->layer(QStringLiteral("media"))->definition.displayName, std::string("Media"));
    // Looks beyond the name, at a part of the definition that the copy has to carry too.
    QCOMPARE(phone->layer(newId)->definition.columns, 2);
    // The whole exchange in order: fetch the source, store it under the new id, reload the list. A
    // setActiveLayer would show up here.
    QCOMPARE(commands(*phone), (QStringList{"getLayer", "putLayer", "listLayers"}));
}

void ControllersTest::failedDeleteLeavesTheList()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();
    // Loads the list before the spy exists, so the signals of this refresh are not counted.
    testing::await(layers.refresh());
    const QStringList before = ids(*layers.layers());
    QSignalSpy changes(&layers, &state::LayersController::stateChanged);

    phone->failNextReply(QStringLiteral("locked"));
    QString code;
    // Only a LinkException is caught, and its code must be the phone's own word. Unlike refresh(),
    // which puts a failure into the state, deleteLayer() throws it to the caller and leaves the
    // state alone.
    try {
        testing::await(layers.deleteLayer(QStringLiteral("custom_1700000000000")));
    } catch (const link::LinkException &e) {
        code = e.code();
    }
    QCOMPARE(code, QStringLiteral("locked"));
    QCOMPARE(changes.count(), 0); // no loading state in between
    QCOMPARE(ids(*layers.layers()), before);
}

void ControllersTest::setHiddenRefreshesAndSetActiveDoesNot()
{
    TestStudio studio;
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    state::LayersController &layers = studio.state->layersProvider();

    testing::await(layers.setHidden(QStringLiteral("media"), true));
    // No refresh() was called here, so the list read now can only come from the reload that
    // setHidden() waits for.
    QVERIFY(layers.state().layers.at(0).hidden);
    testing::await(layers.setActive(QStringLiteral("editing")));
    QCOMPARE(phone->activeLayerId(), QStringLiteral("editing"));
    // No listLayers follows setActiveLayer: the list is reloaded for hiding, not for activating.
    QCOMPARE(commands(*phone), (QStringList{"setLayerHidden", "listLayers", "setActiveLayer"}));
}

void ControllersTest::slowPhoneEndsTheLink()
{
    testing::StudioOptions options;
    // Shorter than the 600 ms delay set further down, so the studio gives up at about 200 ms, well
    // before the reply is sent.
    options.replyTimeout = std::chrono::milliseconds(200);
    TestStudio studio(options);
    state::LinkController &link = studio.state->connectionProvider();
    auto phone = studio.linkPhone(QStringLiteral("Pixel 8"), threeLayers());
    QVERIFY(phone);
    // Waits for a complete link before the delay is set, so the slowness hits the refresh and not
    // the linking.
    QTRY_COMPARE(link.linkName(), std::optional<QString>(QStringLiteral("Pixel 8")));
    state::LayersController &layers = studio.state->layersProvider();

    // The phone answers, but later than the studio waits: its late reply must not be
    // taken for the next request's, so the link ends and the studio says so.
    phone->setReplyDelay(std::chrono::milliseconds(600));
    testing::await(layers.refresh());
    QVERIFY(layers.state().hasError());
    QCOMPARE(layers.state().errorText, QStringLiteral("The phone didn't answer in time."));
    QTRY_COMPARE(link.linkName(), std::nullopt);
    QVERIFY(!studio.server().isLinked());
    QTRY_VERIFY(!phone->isLinked());
    // Still set after the name has gone, so the user can be told why the link ended.
    QVERIFY(link.phoneStoppedAnswering());

    // The next refresh finds no phone instead of reading a stale reply.
    testing::await(layers.refresh());
    // With no phone linked, the refresh replaces the error by an empty list.
    QVERIFY(layers.state().hasData());
    QVERIFY(layers.layers()->empty());
}

void ControllersTest::newPhoneAnnouncesANewLink_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::newRow("another name") << QStringLiteral("Tablet");
    // With equal names the link name has the same value before and after, so it cannot reveal the
    // new phone; linkChanged must do that.
    QTest::newRow("the same name") << QStringLiteral("Pixel 8");
}

void ControllersTest::newPhoneAnnouncesANewLink()
{
    QFETCH(QString, secondName);
    TestStudio studio;
    state::LinkController &link = studio.state->connectionProvider();
    state::LayersController &layers = studio.state->layersProvider();
    QSignalSpy linkChanges(&link, &state::LinkController::linkChanged);
    // What the main window does with a new link: it reloads the list.
    connect(&link, &state::LinkController::linkChanged, this, [&] { (void)layers.refresh(); });

    auto first = studio.linkPhone(QStringLiteral("Pixel 8"), std::vector{phoneLayer("a_layer", "A", false)});
    QVERIFY(first);
    QTRY_COMPARE(linkChanges.count(), 1);
    // hasData() comes first because layers() holds no value while loading, and dereferencing it
    // then would be undefined.
    QTRY_VERIFY(layers.state().hasData() && !layers.layers()->empty());
    QCOMPARE(ids(*layers.layers()), QStringList{"a_layer"});

    // The second phone links while the first is still linked: no "unlinked" in between,
    // and perhaps the same name, yet the list must be the second phone's.
    auto second = studio.linkPhone(secondName, std::vector{phoneLayer("b_layer", "B", false)});
    QVERIFY(second);
    QTRY_COMPARE(linkChanges.count(), 2);
    // The ids belong in the awaited condition: the first phone's list is also loaded and not
    // empty, so the shorter test could pass before the second list arrives.
    QTRY_VERIFY(layers.state().hasData() && !layers.layers()->empty()
                && ids(*layers.layers()) == QStringList{"b_layer"});
    QCOMPARE(link.linkName(), std::optional<QString>(secondName));
    QTRY_VERIFY(!first->isLinked());
}

void ControllersTest::listenFailureIsToldAndRetried()
{
    // Another program holds the link port.
    auto blocker = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port. The studio is then given that same port, which
    // makes the clash certain without a fixed number.
    QVERIFY(blocker->listen(QHostAddress(QHostAddress::LocalHost), 0));
    testing::StudioOptions options;
    options.linkPort = blocker->serverPort();
    TestStudio studio(options);
    state::LinkController &link = studio.state->connectionProvider(); // starts the server
    QSignalSpy listening(&link, &state::LinkController::listeningChanged);
    QTRY_VERIFY(link.listenError().has_value());
    QVERIFY(!link.isListening());
    QCOMPARE(*link.listenError(), QStringLiteral("port %1 is used by another program").arg(options.linkPort));
    // Without a listening port there is nothing a phone could connect to, so there is no QR
    // content either.
    QCOMPARE(studio.server().qrPayload(), QString());

    // Destroying the server closes its socket, and the retry can then bind the very port that
    // failed.
    blocker.reset();
    testing::await(link.retryListening());
    QVERIFY(link.isListening());
    QCOMPARE(link.listenError(), std::nullopt);
    // Counts from before the failure was seen up to the retry: the failed attempt left the flag
    // false, so only the success changes it.
    QCOMPARE(listening.count(), 1);
    // The "&" on both sides makes the whole number match; port 4000 would not be found in
    // "&port=40001&".
    QVERIFY(studio.server().qrPayload().contains(QStringLiteral("&port=%1&").arg(options.linkPort)));
}

// Runs with a QCoreApplication: the sockets and timers need an event loop, but no display is
// required.
QTEST_GUILESS_MAIN(ControllersTest)
#include "controllers_test.moc"
