/*
 * Checks what the user is told about how far the phone's keys reach this desktop, and how the key
 * setting gets from the settings file to the injector. One table test feeds hand-made InputStatus
 * values to the text functions. The container tests supply the openers of the backends, where
 * throwing BackendUnavailable means that a backend cannot be used, and let the receiver choose
 * among them. InputStatusState and AccessibilityState then publish the result of that choice.
 * Calls that reach a backend land in a QStringList shared with the test, because the backend
 * itself is handed over to the receiver.
 */
#include "injector/native_injector_factory.h"
#include "state/input_status_state.h"
#include "state/providers.h"
#include "state/state_overrides.h"
#include "studio_fixture.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zentile;
using injector::InputStatus;

// Lets QTest carry the enum in a QVariant for the data table. It stands outside any namespace
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(zentile::injector::InputStatus::Kind)

class InputStatusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Hides the injector's info messages while the tests run; its warnings still appear.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false")); }
    void notice_data();
    void notice();
    void containerFollowsTheInjector();
    void portalAsksWhenAPhoneLinks();
    void keysFromPhoneSetting();
    void keysFromPhoneStored_data();
    void keysFromPhoneStored();
};

namespace {

// A backend that needs the desktop's permission, as the portal does: prepare() makes the
// desktop ask; grant() is the user's answer. Presses while it asks are dropped and counted.
class AskingInjector final : public testing::RecordingInjector
{
public:
    using RecordingInjector::RecordingInjector;

    // Counts every call to prepare(), including those that put no new question.
    int prepared = 0;

    Permission permission() const override { return m_permission; }
    void prepare() override
    {
        ++prepared;
        // Only the first call asks. A repeated prepare() neither restarts a pending question nor
        // takes back a granted permission.
        if (m_permission == Permission::NotAsked)
            set(Permission::Asking);
    }
    int droppedWhileAsking() const override { return m_dropped; }
    void setChangeHandler(ChangeHandler handler) override { m_changed = std::move(handler); }
    // Not a coroutine itself, as it has no co_await or co_return: it passes on the task of the
    // base class. The exception therefore leaves at the call, not when the task is awaited.
    QCoro::Task<> keyDown(int usage, int modifiers) override
    {
        // Covers NotAsked as well as Asking, so a key before any question counts as dropped too.
        if (m_permission != Permission::Granted) {
            // Counted before the handler runs, so that a handler reading droppedWhileAsking() gets
            // the new number.
            ++m_dropped;
            if (m_changed)
                m_changed();
            throw injector::NativeCallError("the desktop is still asking");
        }
        return RecordingInjector::keyDown(usage, modifiers);
    }
    void grant() { set(Permission::Granted); }

private:
    // Stores the permission before notifying, because the handler carries no value and has to read
    // permission() back.
    void set(Permission permission)
    {
        m_permission = permission;
        if (m_changed)
            m_changed();
    }

    Permission m_permission = Permission::NotAsked;
    // Grows only and is not reset by grant(). That the published count returns to 0 afterwards is
    // the doing of the status, not of this class.
    int m_dropped = 0;
    ChangeHandler m_changed;
};

} // namespace

void InputStatusTest::notice_data()
{
    QTest::addColumn<InputStatus::Kind>("kind");
    QTest::addColumn<QString>("backend");
    // An empty text means that no notice is shown.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("allowAgain");
    using K = InputStatus::Kind;
    QTest::newRow("uinput") << K::Full << "uinput" << "" << "uinput" << false;
    QTest::newRow("portal") << K::Full << "portal" << "" << "desktop portal" << false;
    QTest::newRow("XTest on X11") << K::Full << "xtest" << "" << "XTest" << false;
    // Same backend as the row above; the kind alone decides whether there is a notice.
    QTest::newRow("XTest under Wayland") << K::Partial << "xtest" << "Keys reach only X11 apps on this Wayland desktop"
                                         << "XTest" << false;
    QTest::newRow("unavailable") << K::Unavailable << "unavailable"
                                 << "Keystrokes are blocked: Zentile Studio can't reach your desktop's input"
                                 << "unavailable" << false;
    // Shares the backend "unavailable" with the previous row, but a refusal can be reconsidered,
    // so only this one offers to allow again.
    QTest::newRow("portal refused") << K::Refused << "unavailable" << "Input permission was refused" << "unavailable"
                                    << true;
    // The label follows the kind here: while the desktop is asking, "desktop portal" would suggest
    // that keys already get through.
    QTest::newRow("desktop asking") << K::Waiting << "portal"
                                    << "Waiting for your desktop's permission \u2014 answer the question your desktop shows"
                                    << "waiting for permission" << false;
    // The notice tells of the stop while the label names the backend in use meanwhile, so the two
    // come from different fields.
    QTest::newRow("stopped, Xwayland meanwhile") << K::Stopped << "xtest" << "Remote control was stopped on this desktop"
                                                 << "XTest" << true;
}

void InputStatusTest::notice()
{
    QFETCH(InputStatus::Kind, kind);
    QFETCH(QString, backend);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(bool, allowAgain);
    const InputStatus status{kind, backend.toStdString(), {}};
    QCOMPARE(state::inputNoticeText(status), text);
    QCOMPARE(state::inputBackendLabel(status), label);
    QCOMPARE(state::offersAllowAgain(status), allowAgain);
    // The row itself has no drops and shows the bare sentence; with dropped = 3 the count is
    // appended in brackets.
    if (kind == InputStatus::Kind::Waiting) {
        InputStatus dropping = status;
        dropping.dropped = 3;
        QCOMPARE(state::inputNoticeText(dropping), text + QStringLiteral(" (3 key presses from the phone dropped meanwhile)"));
    }
}

void InputStatusTest::containerFollowsTheInjector()
{
    // A Wayland session reached through Xwayland only, until the portal appears.
    auto portalPresent = std::make_shared<bool>(false);
    // The openers are called each time a backend is chosen, not just once. This is why
    // portalPresent is shared: changing it later alters the next choice.
    injector::InputEnvironment environment;
    environment.sessionType = [] { return injector::SessionType::Wayland; };
    environment.openUinput = []() -> std::unique_ptr<injector::NativeInjector> {
        throw injector::BackendUnavailable("no uinput");
    };
    environment.openPortal = [portalPresent]() -> std::unique_ptr<injector::NativeInjector> {
        if (!*portalPresent)
            throw injector::BackendUnavailable("no portal");
        return std::make_unique<testing::RecordingInjector>(std::make_shared<QStringList>());
    };
    environment.openXTest = []() -> std::unique_ptr<injector::NativeInjector> {
        return std::make_unique<testing::RecordingInjector>(std::make_shared<QStringList>());
    };
    QTemporaryDir settings;
    state::StateOverrides overrides;
    overrides.inputEnvironment = environment;
    // A temporary file, so the test neither reads nor changes the settings of whoever runs it.
    overrides.settingsFilePath = settings.filePath(QStringLiteral("settings.ini"));
    // Port 0 on loopback takes any free port, so a running studio or a parallel test is not in the
    // way.
    overrides.injectorOptions = injector::KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)};
    state::StateContainer container(std::move(overrides));

    state::AccessibilityState &accessibility = container.accessibilityTrustedProvider();
    state::InputStatusState &input = container.inputStatusProvider();
    // Loading until the receiver exists; the start-up creates it.
    QVERIFY(!input.value());
    QVERIFY(!accessibility.value());
    container.injectorProvider();
    QVERIFY(input.value());
    // uinput and the portal both throw, which leaves XTest, and under Wayland that is only partial
    // reach.
    QCOMPARE(input.value()->kind, InputStatus::Kind::Partial);
    QCOMPARE(state::inputNoticeText(*input.value()), QStringLiteral("Keys reach only X11 apps on this Wayland desktop"));
    // Partial reach counts as not granted, although some applications do receive keys.
    QCOMPARE(accessibility.value(), std::optional<bool>(false));

    // "Allow again" chooses anew: the portal now answers, so no notice shows.
    QSignalSpy changed(&input, &state::InputStatusState::valueChanged);
    // Both spies start after the first value is there, so they count only what the new choice
    // changes.
    QSignalSpy trusted(&accessibility, &state::AccessibilityState::valueChanged);
    *portalPresent = true;
    // Chooses again from the start: uinput still throws, the portal now opens, and the kind goes
    // from Partial to Full with one signal on each state.
    testing::await(container.requestAccessibilityAccess());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(input.value()->kind, InputStatus::Kind::Full);
    QCOMPARE(state::inputNoticeText(*input.value()), QString());
    QCOMPARE(trusted.size(), 1);
    QCOMPARE(accessibility.value(), std::optional<bool>(true));
}

void InputStatusTest::portalAsksWhenAPhoneLinks()
{
    // A Wayland desktop reached through its portal alone.
    AskingInjector *portal = nullptr;
    auto calls = std::make_shared<QStringList>();
    injector::InputEnvironment environment;
    environment.sessionType = [] { return injector::SessionType::Wayland; };
    environment.openUinput = []() -> std::unique_ptr<injector::NativeInjector> {
        throw injector::BackendUnavailable("no uinput");
    };
    environment.openPortal = [&portal, calls]() -> std::unique_ptr<injector::NativeInjector> {
        // The pointer is noted before ownership moves to the caller. It is only borrowed and stays
        // valid as long as the receiver keeps this backend.
        auto made = std::make_unique<AskingInjector>(calls);
        portal = made.get();
        return made;
    };
    environment.openXTest = []() -> std::unique_ptr<injector::NativeInjector> {
        throw injector::BackendUnavailable("no X display");
    };
    testing::StudioOptions options;
    options.inputEnvironment = environment;
    testing::TestStudio studio(options);
    state::InputStatusState &input = studio.state->inputStatusProvider();
    testing::await(studio.state->inputProvider().startListening());
    QVERIFY(portal);
    // Started (at login, say): nothing is asked and no notice shows.
    QCOMPARE(portal->prepared, 0);
    // A permission not yet asked for is reported as full reach; otherwise a notice would greet the
    // user before any phone is there.
    QCOMPARE(input.value()->kind, InputStatus::Kind::Full);
    QCOMPARE(state::inputNoticeText(*input.value()), QString());

    // A phone links: the desktop asks, and the phone's keys meanwhile are dropped and counted.
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    // Checked without polling: the question must have been put by the time linkPhone() returns.
    QCOMPARE(portal->prepared, 1);
    QTRY_COMPARE(input.value()->kind, InputStatus::Kind::Waiting);
    QCOMPARE(state::inputBackendLabel(*input.value()), QStringLiteral("waiting for permission"));
    // The receiver's port is known only once it listens, so this has to come after
    // startListening().
    phone->setInputTarget(QHostAddress(QHostAddress::LocalHost), studio.state->inputProvider().listeningPort());
    // Three reports but two presses: 0x04 goes down, the empty report releases it, 0x05 goes down.
    // Only presses are counted, hence 2 below.
    phone->sendKeyboardReport(0, {0x04});
    phone->sendKeyboardReport(0, {});
    phone->sendKeyboardReport(0, {0x05});
    QTRY_COMPARE(input.value()->dropped, 2);
    QVERIFY(state::inputNoticeText(*input.value()).endsWith(QStringLiteral("(2 key presses from the phone dropped meanwhile)")));
    QVERIFY(calls->isEmpty());

    // Allowed: full reach, no notice, and the phone's keys arrive.
    portal->grant();
    // Needs no polling, since grant() calls the change handler directly.
    QCOMPARE(input.value()->kind, InputStatus::Kind::Full);
    QCOMPARE(input.value()->dropped, 0);
    phone->sendKeyboardReport(0, {0x06});
    // 0x06 is 6 in decimal and the modifiers are 0. Being the first entry shows that the presses
    // dropped earlier are not replayed. value(0) gives an empty string while the list is empty,
    // where at(0) would assert.
    QTRY_COMPARE(calls->value(0), QStringLiteral("keyDown 6 0"));
}

// "Keys from the phone": read from the settings when the receiver is made, applied to its
// native side and stored at once when changed; the status names the layout.
void InputStatusTest::keysFromPhoneSetting()
{
    QTemporaryDir settings;
    const QString file = settings.filePath(QStringLiteral("settings.ini"));
    // Written before the container exists, because the setting is read when the receiver is made.
    state::AppSettings(file).setKeysFromPhone(state::KeysFromPhone::Positions);
    auto calls = std::make_shared<QStringList>();
    state::StateOverrides overrides;
    overrides.nativeInjectorFactory = [calls]() -> std::unique_ptr<injector::NativeInjector> {
        auto injector = std::make_unique<testing::RecordingInjector>(calls);
        injector->layout = "de";
        // Makes the injector note changes of the key mode in calls, which the comparisons below
        // rely on.
        injector->recordsKeyMode = true;
        return injector;
    };
    overrides.settingsFilePath = file;
    overrides.injectorOptions = injector::KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)};
    state::StateContainer container(std::move(overrides));

    container.injectorProvider();
    // Exactly one entry: the stored mode is applied once, with no default sent ahead of it.
    QCOMPARE(*calls, QStringList{QStringLiteral("keyMode positions")});
    QCOMPARE(container.inputStatusProvider().value()->layout, std::string("de"));

    container.setKeysFromPhone(state::KeysFromPhone::Characters);
    QCOMPARE(calls->value(1), QStringLiteral("keyMode characters"));
    // A second AppSettings reads the file while the container is still alive, so the value cannot
    // have waited for shutdown to be written.
    QCOMPARE(state::AppSettings(file).keysFromPhone(), state::KeysFromPhone::Characters);
}

void InputStatusTest::keysFromPhoneStored_data()
{
    QTest::addColumn<QString>("stored"); // the file's value; empty: none
    QTest::addColumn<state::KeysFromPhone>("keys");
    QTest::newRow("none: characters") << QString() << state::KeysFromPhone::Characters;
    QTest::newRow("positions") << QStringLiteral("positions") << state::KeysFromPhone::Positions;
    QTest::newRow("characters") << QStringLiteral("characters") << state::KeysFromPhone::Characters;
    // A value this program does not know falls back to the default and is not treated as an error.
    QTest::newRow("unknown: characters") << QStringLiteral("sideways") << state::KeysFromPhone::Characters;
}

void InputStatusTest::keysFromPhoneStored()
{
    QFETCH(QString, stored);
    QFETCH(state::KeysFromPhone, keys);
    QTemporaryDir settings;
    const QString file = settings.filePath(QStringLiteral("settings.ini"));
    // Leaves the key out altogether for the first row, which is not the same as storing an empty
    // value.
    if (!stored.isEmpty())
        state::AppSettings(file).setValue(QStringLiteral("input/keysFromPhone"), stored);
    QCOMPARE(state::AppSettings(file).keysFromPhone(), keys);
}

QTEST_GUILESS_MAIN(InputStatusTest)
#include "input_status_test.moc"
