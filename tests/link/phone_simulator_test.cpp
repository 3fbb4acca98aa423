// The simulated phone on its own, against a scripted studio end and a UDP receiver.
#include "link_test_support.h"

#include "domain/format_error.h"
#include "phone_sim/phone_simulator.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

using namespace zentile;
using link::testing::Outcome;
using link::testing::track;
using tools::PhoneSimulator;

namespace {

// The studio's end of one connection, scripted by the test.
class FakeStudio : public QObject
{
public:
    // Accepts the phone's connection and cuts what arrives into lines without their newline.
    // Everything runs on the test's event loop, so lines() grows only while a test polls.
    FakeStudio()
    {
        // Port 0 lets the system pick a free port, which port() reports afterwards.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The server object owns the socket, so it is not deleted here.
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QIODevice::readyRead, this, [this] {
                m_buffer += m_socket->readAll();
                qsizetype end;
                // TCP keeps no line borders: if "ab\ncd" arrives, "ab" is stored and "cd" stays in
                // the buffer until its own newline comes.
                while ((end = m_buffer.indexOf('\n')) >= 0) {
                    m_lines.append(m_buffer.left(end));
                    m_buffer.remove(0, end + 1);
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Needs a connection, since the socket pointer is null before one. The tests wait for the
    // phone's first line before they call this.
    void send(const QByteArray &line)
    {
        m_socket->write(line + '\n');
        m_socket->flush();
    }
    const QList<QByteArray> &lines() const { return m_lines; }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

} // namespace

class PhoneSimulatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsePayload_data();
    void parsePayload();
    void hello_data();
    void hello();
    void answers_data();
    void answers();
    void datagrams_data();
    void datagrams();
    void loadLayers();
    void presetsCoverEveryWidget();
};

void PhoneSimulatorTest::parsePayload_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("parsed"); // "host|port|secret", empty: refused
    QTest::newRow("studio payload") << "zentile://link?host=192.168.1.20&port=47822&secret=0123456789abcdef"
                                    << "192.168.1.20|47822|0123456789abcdef";
    // The parser hands the wildcard address on unchanged; it does not count as a missing host.
    QTest::newRow("no address") << "zentile://link?host=0.0.0.0&port=5000&secret=abc" << "0.0.0.0|5000|abc";
    QTest::newRow("no secret") << "zentile://link?host=10.0.0.1&port=47822" << "";
    QTest::newRow("port zero") << "zentile://link?host=10.0.0.1&port=0&secret=a" << "";
    // Ports end at 65535. Cut to 16 bits, 70000 would turn into 4464 and look valid, so the range
    // has to be checked on the wider number.
    QTest::newRow("port too large") << "zentile://link?host=10.0.0.1&port=70000&secret=a" << "";
    QTest::newRow("other scheme") << "https://link?host=10.0.0.1&port=47822&secret=a" << "";
    QTest::newRow("not a URL") << "hello" << "";
}

void PhoneSimulatorTest::parsePayload()
{
    QFETCH(QString, payload);
    QFETCH(QString, parsed);
    const auto pairing = PhoneSimulator::parsePayload(payload);
    // An empty expectation means refusal, and for those rows this is the whole check.
    QCOMPARE(pairing.has_value(), !parsed.isEmpty());
    if (pairing)
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(pairing->host).arg(pairing->port).arg(pairing->secret), parsed);
}

// The expected greeting is compared byte for byte, so the order of the JSON members and the lack
// of spaces count too.
void PhoneSimulatorTest::hello_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("hello");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("linked");
    QTest::newRow("accepted") << "Sim" << QByteArray(R"({"cmd":"hello","secret":"0123456789abcdef","device":"Sim"})")
                              << QByteArray(R"({"ok":true,"name":"desk"})") << true;
    // An empty device name leaves the member out instead of sending an empty string.
    QTest::newRow("no device") << "" << QByteArray(R"({"cmd":"hello","secret":"0123456789abcdef"})")
                               << QByteArray(R"({"ok":true,"name":"desk"})") << true;
    QTest::newRow("refused") << "Sim" << QByteArray(R"({"cmd":"hello","secret":"0123456789abcdef","device":"Sim"})")
                             << QByteArray(R"({"ok":false,"error":"bad_secret"})") << false;
}

void PhoneSimulatorTest::hello()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, hello);
    QFETCH(QByteArray, answer);
    QFETCH(bool, linked);
    FakeStudio studio;
    PhoneSimulator phone;
    // Linking finishes later, through the event loop; the tracked outcome is filled in when the
    // answer has been handled.
    const auto outcome =
        track(phone.link(QHostAddress(QHostAddress::LocalHost), studio.port(), QStringLiteral("0123456789abcdef"), device));
    QTRY_COMPARE(studio.lines().size(), 1);
    QCOMPARE(studio.lines().first(), hello);
    studio.send(answer);
    QTRY_VERIFY(outcome->finished);
    // The outcome holds the result as text. A refusal also finishes the call, with "false", so
    // both kinds of row pass through the same wait.
    QCOMPARE(outcome->value, linked ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(phone.isLinked(), linked);
    if (linked)
        QCOMPARE(phone.studioName(), QStringLiteral("desk"));
}

// Once linked, the roles turn round: the studio sends the requests and the phone answers. These
// rows run against the layers a new phone starts with.
void PhoneSimulatorTest::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply"); // empty: no reply
    QTest::newRow("ping") << QByteArray(R"({"cmd":"ping"})") << QByteArray(R"({"ok":true})");
    QTest::newRow("unknown command") << QByteArray(R"({"cmd":"frobnicate"})")
                                     << QByteArray(R"({"ok":false,"error":"unknown_cmd"})");
    // A line that cannot be parsed still gets an answer, so the studio is not left waiting.
    QTest::newRow("not JSON") << QByteArray("hi") << QByteArray(R"({"ok":false,"error":"bad_request"})");
    QTest::newRow("unknown layer") << QByteArray(R"({"cmd":"getLayer","id":"nope"})")
                                   << QByteArray(R"({"ok":false,"error":"not_found"})");
    // The layer exists, so the error is about the absent "hidden" member and not about the id.
    QTest::newRow("hidden missing") << QByteArray(R"({"cmd":"setLayerHidden","id":"media"})")
                                    << QByteArray(R"({"ok":false,"error":"bad_request"})");
    QTest::newRow("preset cannot be deleted") << QByteArray(R"({"cmd":"deleteLayer","id":"media"})")
                                              << QByteArray(R"({"ok":false,"error":"cannot_delete_preset"})");
    // The definition has no "keys" member, while the documents accepted in loadLayers() carry one
    // even when it is empty.
    QTest::newRow("bad layer document")
        << QByteArray(R"({"cmd":"putLayer","definition":{"id":"x","displayName":"X","columns":1,"rows":1}})")
        << QByteArray(R"({"ok":false,"error":"bad_layer"})");
    // The adjacent raw strings join into one line. The order of the layers is part of the
    // comparison.
    QTest::newRow("layer list")
        << QByteArray(R"({"cmd":"listLayers"})")
        << QByteArray(R"({"ok":true,"layers":[{"id":"media","displayName":"Media","custom":false,"hidden":false},)"
                      R"({"id":"editing","displayName":"Editing","custom":false,"hidden":false},)"
                      R"({"id":"navigation","displayName":"Navigation","custom":false,"hidden":false},)"
                      R"({"id":"function_keys","displayName":"Function keys","custom":false,"hidden":false}]})");
    QTest::newRow("unlink gets no reply") << QByteArray(R"({"cmd":"unlink"})") << QByteArray();
}

void PhoneSimulatorTest::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    FakeStudio studio;
    PhoneSimulator phone;
    const auto outcome = track(phone.link(QHostAddress(QHostAddress::LocalHost), studio.port(), QStringLiteral("s")));
    // The greeting takes index 0 of the lines, which is why the reply is looked for at index 1
    // below.
    QTRY_COMPARE(studio.lines().size(), 1);
    studio.send(R"({"ok":true,"name":"desk"})");
    QTRY_VERIFY(outcome->finished);
    QVERIFY(phone.isLinked());

    studio.send(request);
    // Silence cannot be waited for, so the lost link serves as the sign that the request was
    // handled; the line count must then still be 1.
    if (reply.isEmpty()) {
        QTRY_VERIFY(!phone.isLinked());
        QCOMPARE(studio.lines().size(), 1);
    } else {
        QTRY_COMPARE(studio.lines().size(), 2);
        QCOMPARE(studio.lines().at(1), reply);
    }
    // The log keeps the request's text as it was received, even when it is not JSON. The answer to
    // the greeting is not in it.
    QCOMPARE(phone.requests(), QStringList{QString::fromUtf8(request)});
}

void PhoneSimulatorTest::datagrams_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<QByteArray>>("expected"); // hex
    using L = QList<QByteArray>;
    // Every character makes two datagrams, a press and then a release that is zero after the first
    // byte, so three characters give six. "B" and "!" differ from "a" in the second byte too, 02
    // instead of 00, for the shift they need.
    QTest::newRow("type text") << "type:aB!"
                               << L{"010000040000000000", "010000000000000000", "010200050000000000", "010000000000000000",
                                    "0102001e0000000000", "010000000000000000"};
    // The accented letter sends nothing at all, not even a release, so only the space's two
    // datagrams remain.
    QTest::newRow("characters without a key are skipped") << "type:\u00e9 " << L{"0100002c0000000000", "010000000000000000"};
    // Both numbers are signed 16-bit with the low byte first: -1 is ffff, and 300 is 0x012c, sent
    // as 2c01.
    QTest::newRow("pointer move") << "move:-1,300" << L{"04ffff2c01"};
    // The values stop at the 16-bit limits instead of wrapping: -40000 becomes -32768, sent as
    // 0080, and 40000 becomes 32767, sent as ff7f.
    QTest::newRow("pointer move is clamped") << "move:-40000,40000" << L{"040080ff7f"};
    QTest::newRow("pointer button") << "button:1,1" << L{"050101"};
    // 233 is 0xe9, again low byte first, and a datagram with zero follows as the release.
    QTest::newRow("media key") << "media:233" << L{"03e900", "030000"};
    QTest::newRow("ping") << "ping:" << L{"02"};
}

void PhoneSimulatorTest::datagrams()
{
    QFETCH(QString, action);
    QFETCH(QList<QByteArray>, expected);
    QUdpSocket receiver;
    // Bound before anything is sent, as a datagram to a port without a receiver is lost. No link
    // is made: setting the target is enough for input.
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    PhoneSimulator phone;
    phone.setInputTarget(QHostAddress(QHostAddress::LocalHost), receiver.localPort());

    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon, so a text to type could itself contain colons.
    const QString arg = action.section(QLatin1Char(':'), 1);
    const QStringList numbers = arg.split(QLatin1Char(','));
    if (kind == QLatin1String("type"))
        QCOMPARE(phone.typeText(arg), expected.size());
    else if (kind == QLatin1String("move"))
        phone.moveMouse(numbers[0].toInt(), numbers[1].toInt());
    else if (kind == QLatin1String("button"))
        phone.mouseButton(quint8(numbers[0].toInt()), numbers[1] == QLatin1String("1"));
    else if (kind == QLatin1String("media"))
        phone.pressMediaKey(quint16(arg.toInt()));
    else
        phone.sendPing();

    QList<QByteArray> got;
    // The lambda runs again at each poll and adds to the list outside it, so datagrams that arrive
    // apart are gathered. The wait accepts more than expected, so that a surplus shows up in the
    // comparison below instead of as a timeout.
    QTRY_VERIFY([&] {
        while (receiver.hasPendingDatagrams())
            got.append(receiver.receiveDatagram().data().toHex());
        return got.size() >= expected.size();
    }());
    QCOMPARE(got, expected);
}

void PhoneSimulatorTest::loadLayers()
{
    PhoneSimulator phone;
    // The first layer leaves out "custom" and "hidden", which are optional; the second sets both.
    phone.loadLayers(domain::parseJson(R"({"layers":[
        {"id":"one","displayName":"One","columns":1,"rows":1,"keys":[]},
        {"id":"custom_5","displayName":"Mine","columns":2,"rows":2,"keys":[],"custom":true,"hidden":true}]})"));
    QCOMPARE(phone.layers().size(), size_t(2));
    QVERIFY(!phone.layers()[0].custom);
    QVERIFY(phone.layers()[1].custom && phone.layers()[1].hidden);
    // The first layer of the document becomes the active one.
    QCOMPARE(phone.activeLayerId(), QStringLiteral("one"));

    // An optional member must still have the right type: "yes" is not taken as true.
    QVERIFY_THROWS_EXCEPTION(domain::FormatError, phone.loadLayers(domain::parseJson(R"({"layers":[
        {"id":"one","displayName":"One","columns":1,"rows":1,"keys":[],"custom":"yes"}]})")));
    // A single layer's object is refused too, because the "layers" list is required around it.
    QVERIFY_THROWS_EXCEPTION(domain::FormatError, phone.loadLayers(domain::parseJson(R"({"id":"one"})")));
    QCOMPARE(phone.layers().size(), size_t(2)); // a failed load changes nothing
}

void PhoneSimulatorTest::presetsCoverEveryWidget()
{
    QSet<int> types;
    QSet<QString> sizes;
    for (const PhoneSimulator::Layer &layer : PhoneSimulator::builtInPresets()) {
        QVERIFY(!layer.custom);
        // Columns and rows are kept apart in the text, so 2x3 and 3x2 count as different sizes.
        sizes.insert(QStringLiteral("%1x%2").arg(layer.definition.columns).arg(layer.definition.rows));
        for (const domain::SmartKeyPtr &key : layer.definition.keys)
            types.insert(int(key->type()));
    }
    // The set drops repeats, so equal counts mean that each widget type is used by at least one
    // preset. A newly added type fails here until a preset has a key of it.
    QCOMPARE(types.size(), int(domain::allWidgetTypes().size()));
    QVERIFY(sizes.size() >= 3);
}

QTEST_GUILESS_MAIN(PhoneSimulatorTest)
#include "phone_simulator_test.moc"
