// The studio's link server against the simulated phone, both in this process over loopback.
#include "link_test_support.h"

#include "domain/layers/layer_kind.h"
#include "link/layer_summary.h"
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QTest>

using namespace zentile;
using domain::LayerKind;
using link::LinkServer;
using link::testing::Outcome;
using link::testing::testOptions;
using link::testing::track;
using tools::PhoneSimulator;
using namespace std::chrono_literals;

namespace {

// A summary carries no kind; it follows from the custom flag together with the id, so a changed
// preset can be told from a layer with an id of its own.
LayerKind kindOf(const link::LayerSummary &layer)
{
    return domain::layerKind(layer.custom, layer.id.toStdString());
}

} // namespace

// init() and cleanup() run around every test and every table row, so each starts with a new server
// and a new, unlinked phone, and changes made to layers don't carry over.
class LinkPhoneSimTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void linksWithPayloadOnLoopback();
    void wrongSecretIsRefused();
    void listAndGetMatchThePhone();
    void editingFlow();
    void phoneErrors_data();
    void phoneErrors();
    void unlinkFromEitherSide();
    void silentPhoneLosesTheLink();

private:
    // Awaits a tracked call; fails the test when it does not finish.
    std::shared_ptr<Outcome> finish(std::shared_ptr<Outcome> outcome);
    void linkSimulator();
    std::vector<link::LayerSummary> list();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LinkServer> m_server;
    std::unique_ptr<QSignalSpy> m_spy;
    std::unique_ptr<PhoneSimulator> m_phone;
};

// The spy is attached before start() so that signals sent from then on are counted;
// linksWithPayloadOnLoopback() relies on this when it expects two.
void LinkPhoneSimTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    LinkServer::Options options = testOptions(m_dir->path());
    // Short times let silentPhoneLosesTheLink() see the link go within the time QTRY_VERIFY waits.
    options.heartbeatInterval = 100ms;
    options.replyTimeout = 300ms;
    m_server = std::make_unique<LinkServer>(options);
    m_spy = std::make_unique<QSignalSpy>(m_server.get(), &LinkServer::linkChanged);
    QCOMPARE(finish(track(m_server->start()))->result, QStringLiteral("ok"));
    m_phone = std::make_unique<PhoneSimulator>();
}

// The phone goes while the server still exists, the spy before the server it watches, and the
// directory last, since the server was given its path.
void LinkPhoneSimTest::cleanup()
{
    m_phone.reset();
    m_spy.reset();
    m_server.reset();
    m_dir.reset();
}

// Runs the event loop for up to five seconds, which gives the server and the phone the chance to
// exchange messages. On a timeout it records the failure and still returns the outcome, so callers
// can read it without a null check.
std::shared_ptr<Outcome> LinkPhoneSimTest::finish(std::shared_ptr<Outcome> outcome)
{
    const bool finished = QTest::qWaitFor([&] { return outcome->finished; }, 5000);
    if (!finished)
        QTest::qFail("the call did not finish", __FILE__, __LINE__);
    return outcome;
}

// The simulator reports success through the value "true" and not through an exception, so the
// value is checked here, and then the server's own view of the link.
void LinkPhoneSimTest::linkSimulator()
{
    const auto linked = finish(track(m_phone->linkWithPayload(m_server->qrPayload())));
    QCOMPARE(linked->value, QStringLiteral("true"));
    QVERIFY(m_server->isLinked());
}

// Gives the summaries as typed values, which an Outcome, holding text, does not. After a failed
// call the test is marked as failed and the list is empty.
std::vector<link::LayerSummary> LinkPhoneSimTest::list()
{
    std::vector<link::LayerSummary> layers;
    // The pointers are parameters and not captures because the lambda object is gone at the end of
    // this statement, while the coroutine may still be suspended; parameters are copied into its
    // frame. The local vector stays valid because finish() is awaited below.
    auto task = [](LinkServer *server, std::vector<link::LayerSummary> *out) -> QCoro::Task<> {
        *out = co_await server->listLayers();
    }(m_server.get(), &layers);
    const auto done = finish(track(std::move(task)));
    if (done->result != QLatin1String("ok"))
        QTest::qFail(qPrintable(done->result), __FILE__, __LINE__);
    return layers;
}

void LinkPhoneSimTest::linksWithPayloadOnLoopback()
{
    QSignalSpy phoneLinked(m_phone.get(), &PhoneSimulator::linkedChanged);
    linkSimulator();
    // The payload names the LAN address; the simulator kept to loopback.
    QCOMPARE(m_server->peerAddress(), std::optional<QString>(QStringLiteral("127.0.0.1")));
    QCOMPARE(m_server->deviceName(), std::optional<QString>(QStringLiteral("Phone Simulator")));
    QCOMPARE(m_phone->studioName(), QHostInfo::localHostName());
    QVERIFY(m_phone->isLinked());
    QCOMPARE(phoneLinked.count(), 1);
    // One of the two signals came before the phone linked or along with it; the check below looks
    // at the latest, which must say that the link is up.
    QCOMPARE(m_spy->count(), 2);
    QCOMPARE(m_spy->last().at(0).toBool(), true);
}

// Address and port are right, so the secret is what gets the phone turned away. The refusal shows
// as the value "false", and neither side may consider itself linked.
void LinkPhoneSimTest::wrongSecretIsRefused()
{
    const auto linked = finish(track(m_phone->link(QHostAddress(QHostAddress::LocalHost), m_server->serverPort(),
                                                    QStringLiteral("0000000000000000"))));
    QCOMPARE(linked->value, QStringLiteral("false"));
    QVERIFY(!m_phone->isLinked());
    QVERIFY(!m_server->isLinked());
}

void LinkPhoneSimTest::listAndGetMatchThePhone()
{
    linkSimulator();
    const std::vector<link::LayerSummary> layers = list();
    // Compared before the loop, which uses the same index in both lists; the order has to agree as
    // well.
    QCOMPARE(layers.size(), m_phone->layers().size());
    for (size_t i = 0; i < layers.size(); ++i) {
        QCOMPARE(layers[i].id.toStdString(), m_phone->layers()[i].definition.id);
        QCOMPARE(layers[i].displayName.toStdString(), m_phone->layers()[i].definition.displayName);
        // A phone that has just been created holds presets alone, none of them changed.
        QCOMPARE(kindOf(layers[i]), LayerKind::Preset);
    }
    for (const PhoneSimulator::Layer &layer : m_phone->layers()) {
        const auto got = finish(track(m_server->getLayer(QString::fromStdString(layer.definition.id))));
        QCOMPARE(got->result, QStringLiteral("ok"));
        // The fetched layer is compared by its JSON dump, so a field lost on the way over the link
        // would show, as long as toJson() writes it.
        QCOMPARE(got->value, QString::fromStdString(layer.definition.toJson().dump()));
    }
}

// Takes one preset and one custom layer through their states over a single link. The steps build
// on each other, so their order matters.
void LinkPhoneSimTest::editingFlow()
{
    linkSimulator();
    // Store a changed copy of a preset under its own id: a modified preset.
    domain::LayerDefinition media = m_phone->layer(QStringLiteral("media"))->definition;
    media.displayName = "My media";
    QCOMPARE(finish(track(m_server->putLayer(media)))->result, QStringLiteral("ok"));
    // Asks the phone for its list again on every call, so the checks see what was stored and not a
    // result kept from earlier. An unknown id gives an empty optional.
    auto entry = [&](const QString &id) {
        for (const link::LayerSummary &layer : list()) {
            if (layer.id == id)
                return std::optional(layer);
        }
        return std::optional<link::LayerSummary>();
    };
    QCOMPARE(entry(QStringLiteral("media"))->displayName, QStringLiteral("My media"));
    QCOMPARE(kindOf(*entry(QStringLiteral("media"))), LayerKind::ModifiedPreset);

    // Deleting a modified preset reverts it.
    QCOMPARE(finish(track(m_server->deleteLayer(QStringLiteral("media"))))->result, QStringLiteral("ok"));
    QCOMPARE(entry(QStringLiteral("media"))->displayName, QStringLiteral("Media"));
    QCOMPARE(kindOf(*entry(QStringLiteral("media"))), LayerKind::Preset);

    // A new custom layer: stored, activated, hidden, deleted.
    domain::LayerDefinition custom = media;
    // A new id is what makes this a layer of its own; under "media" the same request would change
    // the preset again.
    const QString id = QString::fromStdString(domain::newCustomLayerId());
    custom.id = id.toStdString();
    custom.displayName = "Media Copy";
    QCOMPARE(finish(track(m_server->putLayer(custom)))->result, QStringLiteral("ok"));
    QCOMPARE(kindOf(*entry(id)), LayerKind::Custom);
    QCOMPARE(finish(track(m_server->setActiveLayer(id)))->result, QStringLiteral("ok"));
    QCOMPARE(m_phone->activeLayerId(), id);
    QCOMPARE(finish(track(m_server->setLayerHidden(id, true)))->result, QStringLiteral("ok"));
    QVERIFY(entry(id)->hidden);
    QCOMPARE(finish(track(m_server->deleteLayer(id)))->result, QStringLiteral("ok"));
    // Deleting a custom layer removes it, where the changed preset above went back to its first
    // state. Both the list sent over the link and the phone's own store are checked.
    QVERIFY(!entry(id));
    QVERIFY(!m_phone->layer(id));

    // Requests arrive as the studio wrote them.
    QVERIFY(m_phone->requests().contains(QStringLiteral(R"({"cmd":"setLayerHidden","id":"%1","hidden":true})").arg(id)));
}

void LinkPhoneSimTest::phoneErrors_data()
{
    QTest::addColumn<QString>("knob"); // "", "fail:<code>", "raw:<line>"
    QTest::addColumn<QString>("call");
    // Compared as a beginning, so "format:" accepts any wording after it; an empty message column
    // means that the message is not compared.
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleting a preset") << "" << "deleteLayer:navigation" << "link:cannot_delete_preset"
                                       << "Studio error: cannot_delete_preset";
    QTest::newRow("unknown layer") << "" << "getLayer:nope" << "link:not_found" << "Studio error: not_found";
    QTest::newRow("phone says no") << "fail:busy" << "setActiveLayer:media" << "link:busy" << "Studio error: busy";
    // A refusal without a code becomes "unknown" on the studio's side.
    QTest::newRow("bare refusal") << "raw:{\"ok\":false}" << "setActiveLayer:media" << "link:unknown"
                                  << "Studio error: unknown";
    QTest::newRow("list without layers") << "raw:{\"ok\":true}" << "listLayers:" << "format:" << "";
}

void LinkPhoneSimTest::phoneErrors()
{
    QFETCH(QString, knob);
    QFETCH(QString, call);
    QFETCH(QString, result);
    QFETCH(QString, message);
    linkSimulator();
    // Set once the link is up, so that it applies to the call under test and not to a reply during
    // linking.
    if (knob.startsWith(QLatin1String("fail:")))
        m_phone->failNextReply(knob.mid(5));
    else if (knob.startsWith(QLatin1String("raw:")))
        m_phone->replaceNextReply(knob.mid(4).toUtf8());
    // "deleteLayer:navigation" splits into the command and the id; "listLayers:" leaves the id
    // empty, and that call doesn't use it.
    const QString command = call.section(QLatin1Char(':'), 0, 0);
    const QString id = call.section(QLatin1Char(':'), 1);
    std::shared_ptr<Outcome> outcome;
    if (command == QLatin1String("deleteLayer"))
        outcome = finish(track(m_server->deleteLayer(id)));
    else if (command == QLatin1String("getLayer"))
        outcome = finish(track(m_server->getLayer(id)));
    else if (command == QLatin1String("setActiveLayer"))
        outcome = finish(track(m_server->setActiveLayer(id)));
    else
        outcome = finish(track(m_server->listLayers()));
    QVERIFY2(outcome->result.startsWith(result), qPrintable(outcome->result));
    if (!message.isEmpty())
        QCOMPARE(outcome->message, message);
    // The link stays, and the next call is answered normally.
    QVERIFY(m_server->isLinked());
    // The knob affected one reply, so this call succeeds, which also shows that the failure before
    // it left nothing behind in the exchange.
    QCOMPARE(finish(track(m_server->setActiveLayer(QStringLiteral("editing"))))->result, QStringLiteral("ok"));
}

// Drops the link from the studio first, then links the same pair again and drops it from the
// phone, so linking after an unlink is covered too.
void LinkPhoneSimTest::unlinkFromEitherSide()
{
    linkSimulator();
    QSignalSpy unlinkRequested(m_phone.get(), &PhoneSimulator::unlinkRequested);
    QCOMPARE(finish(track(m_server->dropLink()))->result, QStringLiteral("ok"));
    QCOMPARE(unlinkRequested.count(), 1);
    // The phone hears about the drop through the event loop, so its state is polled and not read
    // once.
    QTRY_VERIFY(!m_phone->isLinked());
    QCOMPARE(m_spy->last().at(0).toBool(), false);

    // The phone lets go: the studio notices and says so.
    linkSimulator();
    // Counting from here shows that the phone's departure is announced exactly once, whatever
    // signals the earlier steps caused.
    const int before = m_spy->count();
    m_phone->unlink();
    QTRY_VERIFY(!m_server->isLinked());
    QCOMPARE(m_spy->count(), before + 1);
    QCOMPARE(m_spy->last().at(0).toBool(), false);
}

void LinkPhoneSimTest::silentPhoneLosesTheLink()
{
    linkSimulator();
    // The connection itself stays open; unanswered pings are what the server has to notice, with a
    // ping every 100 ms and 300 ms to wait for a reply.
    m_phone->setIgnorePings(true);
    QTRY_VERIFY(!m_server->isLinked());
    QTRY_VERIFY(!m_phone->isLinked());
    // Shows that a ping did reach the phone, so the link was not lost before the heartbeat had
    // begun.
    QVERIFY(m_phone->requests().contains(QStringLiteral(R"({"cmd":"ping"})")));
    QCOMPARE(m_spy->last().at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(LinkPhoneSimTest)
#include "link_phone_sim_test.moc"
