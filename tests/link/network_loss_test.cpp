// The link ends as soon as the system reports the network path to the phone gone, in a
// network namespace of the test's own: a veth pair whose one end has the studio's address
// and the other the phone's. The test runs itself again under `unshare --user --net` and
// skips where that is not allowed.
#include "link_test_support.h"

#include "link/link_server.h"
#include "link/network_watcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

using namespace zentile;
using link::LinkServer;
using link::testing::RawPhone;
using link::testing::secretOf;
using link::testing::testOptions;
using namespace std::chrono_literals;

namespace {

constexpr char kInNamespace[] = "ZENTILE_TEST_OWN_NETNS";
const QHostAddress kStudio(QStringLiteral("10.77.0.1"));
const QHostAddress kPhone(QStringLiteral("10.77.0.2"));

bool ip(const QStringList &arguments, bool quiet = false)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!quiet)
            qWarning().noquote() << "ip" << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

bool ip(const QString &command, bool quiet = false)
{
    return ip(command.split(QLatin1Char(' ')), quiet);
}

} // namespace

class NetworkLossTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pathUp();
    void linkEndsWhenThePathGoes_data();
    void linkEndsWhenThePathGoes();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void NetworkLossTest::init()
{
    if (qgetenv(kInNamespace) != "1")
        QSKIP("no network namespace of the test's own (user namespaces not allowed here)");
    QVERIFY(ip(QStringLiteral("link set lo up")));
    QVERIFY(ip(QStringLiteral("link add zt0 type veth peer name zt1")));
    QVERIFY(ip(QStringLiteral("addr add 10.77.0.1/24 dev zt0")));
    QVERIFY(ip(QStringLiteral("addr add 10.77.0.2/24 dev zt1")));
    QVERIFY(ip(QStringLiteral("link set zt0 up")));
    QVERIFY(ip(QStringLiteral("link set zt1 up")));
    // A veth end has its carrier once both ends are up.
    QTRY_VERIFY(link::isPathUp(kStudio, kPhone));
    m_dir = std::make_unique<QTemporaryDir>();
}

void NetworkLossTest::cleanup()
{
    m_dir.reset();
    if (qgetenv(kInNamespace) == "1") {
        ip(QStringLiteral("link del zt0"), true); // may be gone already
        ip(QStringLiteral("link del zt9"), true);
    }
}

void NetworkLossTest::pathUp()
{
    QVERIFY(link::isPathUp(QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHost)));
    QVERIFY(link::isPathUp(kStudio, kPhone));
    // An address this machine does not have.
    QVERIFY(!link::isPathUp(QHostAddress(QStringLiteral("10.77.0.9")), kPhone));
    // No route at all.
    QVERIFY(!link::isPathUp(kStudio, QHostAddress(QStringLiteral("10.78.0.2"))));
    QVERIFY(ip(QStringLiteral("link set zt0 down")));
    QVERIFY(!link::isPathUp(kStudio, kPhone));
}

void NetworkLossTest::linkEndsWhenThePathGoes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ends");
    QTest::newRow("interface down") << "link set zt0 down" << true;
    QTest::newRow("interface removed") << "link del zt0" << true;
    QTest::newRow("address removed") << "addr del 10.77.0.1/24 dev zt0" << true;
    QTest::newRow("carrier lost") << "link set zt1 down" << true;
    QTest::newRow("unrelated interface") << "link add zt9 type veth peer name zt8" << false;
}

void NetworkLossTest::linkEndsWhenThePathGoes()
{
    QFETCH(QString, change);
    QFETCH(bool, ends);
    LinkServer::Options options = testOptions(m_dir->path());
    options.address = kStudio;
    options.heartbeatInterval = 60s; // only the network change may end the link
    LinkServer server(options);
    QSignalSpy announced(&server, &LinkServer::linkChanged);
    const auto started = link::testing::track(server.start());
    QTRY_VERIFY(started->finished);
    QCOMPARE(started->result, QStringLiteral("ok"));

    // The phone, from its own address.
    QTcpSocket phone;
    QVERIFY(phone.bind(kPhone));
    phone.connectToHost(kStudio, server.serverPort());
    QVERIFY(phone.waitForConnected(2000));
    phone.write(RawPhone::hello(secretOf(server)));
    QTRY_VERIFY(server.isLinked());
    QCOMPARE(server.peerAddress(), kPhone.toString());
    announced.clear();

    QVERIFY(ip(change));
    if (ends) {
        QTRY_VERIFY_WITH_TIMEOUT(!server.isLinked(), 2000);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toBool(), false);
    } else {
        QTest::qWait(300);
        QVERIFY(server.isLinked());
        QVERIFY(announced.isEmpty());
    }
}

int main(int argc, char **argv)
{
    // Once more inside namespaces of its own, where it may add interfaces; where that is not
    // allowed, the tests skip.
    if (qgetenv(kInNamespace).isEmpty()) {
        qputenv(kInNamespace, "0");
        if (::system("unshare --user --map-root-user --net true >/dev/null 2>&1") == 0
            && ::system("command -v ip >/dev/null 2>&1") == 0) {
            qputenv(kInNamespace, "1");
            std::vector<char *> arguments{const_cast<char *>("unshare"), const_cast<char *>("--user"),
                                          const_cast<char *>("--map-root-user"), const_cast<char *>("--net")};
            for (int i = 0; i < argc; ++i)
                arguments.push_back(argv[i]);
            arguments.push_back(nullptr);
            ::execvp("unshare", arguments.data());
            qputenv(kInNamespace, "0");
        }
    }
    QCoreApplication app(argc, argv);
    NetworkLossTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "network_loss_test.moc"
