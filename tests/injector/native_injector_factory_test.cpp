/*
 * Tests which input backend is picked for a session type and a set of backends that open or fail,
 * and what replaces one that is lost later. A FakeSession describes the machine; its environment()
 * supplies openers that either throw or return a NamedInjector, and chooseInputBackend() or a
 * SessionInjector runs on those. The tests then read the resulting status and the counters that
 * the openers and injectors wrote back into the FakeSession. Openers and injectors keep pointers
 * into that FakeSession, so it has to outlive them.
 */
#include "injector/native_injector_factory.h"
#include "injector/session_injector.h"
#include "task_runner.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <map>

using namespace zentile;
using namespace zentile::injector;

// Lets the enum travel through QTest's data columns. The macro specialises a Qt template, so it
// stands at global scope and spells out the full type name.
Q_DECLARE_METATYPE(zentile::injector::InputStatus::Kind)

namespace {

// A backend that only has a name, counts its key presses, and can be lost on request.
class NamedInjector final : public NativeInjector
{
public:
    // The counter is borrowed, not owned: it must stay at its address as long as the injector
    // lives.
    NamedInjector(std::string name, int *presses)
        : m_name(std::move(name))
        , m_presses(presses)
    {
    }
    std::string_view name() const override { return m_name; }
    QCoro::Task<> keyDown(int, int) override
    {
        ++*m_presses;
        co_return;
    }
    QCoro::Task<> keyUp(int, int) override { co_return; }
    QCoro::Task<> consumerDown(int) override { co_return; }
    QCoro::Task<> consumerUp(int) override { co_return; }
    QCoro::Task<> mouseMove(int, int) override { co_return; }
    QCoro::Task<> mouseButton(int, bool) override { co_return; }
    void setLossHandler(LossHandler handler) override { m_lost = std::move(handler); }
    // Plays the backend's side of a loss by calling the stored handler, so a handler must have
    // been set first. The text "gone" is what lostBackendFallsBack() looks for in the status
    // reason.
    void lose(Loss loss) { m_lost(loss, "gone"); }

private:
    std::string m_name;
    int *m_presses;
    LossHandler m_lost;
};

// A pretend machine: the three flags say which openers succeed, the remaining members record what
// was opened and pressed.
struct FakeSession {
    FakeSession(SessionType session, bool uinputOpens, bool portalPresent, bool hasDisplay)
        : type(session)
        , uinput(uinputOpens)
        , portal(portalPresent)
        , display(hasDisplay)
    {
    }

    SessionType type = SessionType::Wayland;
    bool uinput = false;
    bool portal = false;
    bool display = false;
    int opens = 0;                   // backends opened
    // Borrowed from the unique_ptr the opener returned, so it is good only while the receiver
    // keeps that backend. Opening the portal again overwrites it.
    NamedInjector *portalOpened = nullptr;
    // Injectors hold the address of their entry. A std::map keeps that address valid when other
    // backends add theirs.
    std::map<std::string, int> presses;

    InputEnvironment environment()
    {
        // The flag is passed as a pointer to member and read when the opener runs, not when the
        // environment is built.
        const auto opener = [this](std::string name, const bool FakeSession::*available, const char *why) {
            return [this, name, available, why]() -> std::unique_ptr<NativeInjector> {
                // Throwing is how an opener says no; the text in `why` turns up in the log lines
                // that choiceIsLogged() expects.
                if (!(this->*available))
                    throw BackendUnavailable(why);
                // Reached only past the throw, so failed attempts are not counted.
                ++opens;
                // The lookup creates the entry at 0 on first use; a backend opened twice goes on
                // counting in the same one.
                auto injector = std::make_unique<NamedInjector>(name, &presses[name]);
                if (name == "portal")
                    portalOpened = injector.get();
                return injector;
            };
        };
        InputEnvironment environment;
        environment.sessionType = [this] { return type; };
        environment.openUinput = opener("uinput", &FakeSession::uinput, "/dev/uinput cannot be opened: Permission denied");
        environment.openPortal = opener("portal", &FakeSession::portal, "no desktop portal on the session bus");
        environment.openXTest = opener("xtest", &FakeSession::display, "no X display (DISPLAY is not set)");
        return environment;
    }
};

} // namespace

class NativeInjectorFactoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keeps the info lines out of the output; choiceIsLogged() turns them on for itself.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false")); }
    void choice_data();
    void choice();
    void choiceIsLogged();
    void lostBackendFallsBack_data();
    void lostBackendFallsBack();
};

void NativeInjectorFactoryTest::choice_data()
{
    QTest::addColumn<SessionType>("session");
    QTest::addColumn<bool>("uinput");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<InputStatus::Kind>("kind");
    QTest::addColumn<QStringList>("skipped"); // in the order tried

    using K = InputStatus::Kind;
    const auto X11 = SessionType::X11;
    const auto Wayland = SessionType::Wayland;
    const auto Unknown = SessionType::Unknown;
    // session, /dev/uinput opens, portal present, X display
    QTest::newRow("x11: XTest first") << X11 << true << true << true << "xtest" << K::Full << QStringList{};
    QTest::newRow("x11 without XTest: uinput") << X11 << true << true << false << "uinput" << K::Full
                                               << QStringList{"XTest"};
    // The portal flag is set here, yet the portal is missing from the skipped list: it must not
    // even be tried.
    QTest::newRow("x11: the portal is not for X11") << X11 << false << true << false << "unavailable" << K::Unavailable
                                                    << QStringList{"XTest", "uinput"};
    QTest::newRow("wayland: uinput first") << Wayland << true << true << true << "uinput" << K::Full << QStringList{};
    QTest::newRow("wayland: portal without uinput") << Wayland << false << true << true << "portal" << K::Full
                                                    << QStringList{"uinput"};
    QTest::newRow("wayland: portal without an X display") << Wayland << false << true << false << "portal" << K::Full
                                                          << QStringList{"uinput"};
    // XTest opens, but the status is Partial rather than Full because it reaches X11 programs
    // only.
    QTest::newRow("wayland: Xwayland is partial") << Wayland << false << false << true << "xtest" << K::Partial
                                                  << QStringList{"uinput", "desktop portal"};
    QTest::newRow("wayland: nothing") << Wayland << false << false << false << "unavailable" << K::Unavailable
                                      << QStringList{"uinput", "desktop portal", "XTest"};
    // An unknown session follows the X11 order: XTest, then uinput, and no portal even where one
    // is present.
    QTest::newRow("unknown session: XTest") << Unknown << false << true << true << "xtest" << K::Full << QStringList{};
    QTest::newRow("unknown session: uinput") << Unknown << true << false << false << "uinput" << K::Full
                                             << QStringList{"XTest"};
    QTest::newRow("unknown session: nothing") << Unknown << false << true << false << "unavailable" << K::Unavailable
                                              << QStringList{"XTest", "uinput"};
}

void NativeInjectorFactoryTest::choice()
{
    QFETCH(SessionType, session);
    QFETCH(bool, uinput);
    QFETCH(bool, portal);
    QFETCH(bool, display);
    QFETCH(QString, backend);
    QFETCH(InputStatus::Kind, kind);
    QFETCH(QStringList, skipped);

    FakeSession fake{session, uinput, portal, display};
    const InputBackendChoice choice = chooseInputBackend(fake.environment());
    QVERIFY(choice.injector);
    // A string_view need not end in a null byte, so the length goes along with the pointer.
    QCOMPARE(QString::fromUtf8(choice.injector->name().data(), qsizetype(choice.injector->name().size())), backend);
    QCOMPARE(QString::fromStdString(choice.status.backend), backend);
    QCOMPARE(choice.status.kind, kind);
    QCOMPARE(fake.opens, backend == "unavailable" ? 0 : 1); // stops at the first that opens

    // The reason names every skipped backend, in order, with why.
    QStringList reasons;
    // "uinput: /dev/uinput cannot be opened: Permission denied; desktop portal: no desktop portal
    // on the session bus" gives "uinput" and "desktop portal": only the text before the first
    // colon counts. An empty reason gives an empty list.
    for (const QString &part : QString::fromStdString(choice.status.reason).split("; ", Qt::SkipEmptyParts))
        reasons << part.section(':', 0, 0);
    QCOMPARE(reasons, skipped);
}

void NativeInjectorFactoryTest::choiceIsLogged()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=true"));
    FakeSession fake{SessionType::Wayland, false, false, true};
    // QTest fails the test if an announced message does not arrive, so these calls are the actual
    // check and must come before the choice is made.
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] input: skipped uinput: /dev/uinput cannot be opened: Permission denied");
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] input: skipped desktop portal: no desktop portal on the session bus");
    QTest::ignoreMessage(QtInfoMsg,
                         "[Zentile Studio] injecting input through xtest (X11 programs only: this is a Wayland session)");
    const InputBackendChoice choice = chooseInputBackend(fake.environment());
    // Restored before the comparison, since a failing QCOMPARE returns at once and would leave the
    // category on.
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false"));
    QCOMPARE(choice.status.kind, InputStatus::Kind::Partial);
}

void NativeInjectorFactoryTest::lostBackendFallsBack_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<InputStatus::Kind>("kind");
    QTest::newRow("closed, Xwayland left") << false << true << "xtest" << InputStatus::Kind::Partial;
    QTest::newRow("closed, nothing left") << false << false << "unavailable" << InputStatus::Kind::Unavailable;
    // A refusal stays visible as Refused even though XTest took over; a closed portal in the same
    // situation gives Partial.
    QTest::newRow("refused, Xwayland left") << true << true << "xtest" << InputStatus::Kind::Refused;
    QTest::newRow("refused, nothing left") << true << false << "unavailable" << InputStatus::Kind::Refused;
}

void NativeInjectorFactoryTest::lostBackendFallsBack()
{
    QFETCH(bool, refused);
    QFETCH(bool, display);
    QFETCH(QString, fallback);
    QFETCH(InputStatus::Kind, kind);

    FakeSession fake{SessionType::Wayland, false, true, display};
    SessionInjector session(fake.environment());
    QList<InputStatus> seen;
    // Set after the constructor has made its first choice, so `seen` holds later changes only.
    session.setStatusListener([&seen](const InputStatus &status) { seen << status; });
    QCOMPARE(session.status().backend, std::string("portal"));
    QVERIFY(fake.portalOpened);

    fake.portalOpened->lose(refused ? NativeInjector::Loss::Refused : NativeInjector::Loss::Closed);
    // Losing the portal and moving to the fallback is reported once, not as two steps.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(QString::fromStdString(session.status().backend), fallback);
    QCOMPARE(session.status().kind, kind);
    QVERIFY(session.status().reason.find("gone") != std::string::npos);
    // Calls go to the new backend.
    const QString failure = testing::failureOf(session.keyDown(4, 0));
    QCOMPARE(fake.presses[fallback.toStdString()], fallback == "unavailable" ? 0 : 1);
    // With no backend left the key press has to fail rather than vanish silently.
    QCOMPARE(failure.isEmpty(), fallback != "unavailable");

    // Allowing again asks the portal anew.
    session.reprobe();
    // The portal flag is still true, so the opener succeeds again and clears even a Refused
    // status.
    QCOMPARE(session.status().backend, std::string("portal"));
    QCOMPARE(session.status().kind, InputStatus::Kind::Full);
    QCOMPARE(seen.size(), 2);
}

QTEST_GUILESS_MAIN(NativeInjectorFactoryTest)
#include "native_injector_factory_test.moc"
