#include "injector/native_injector_factory.h"
#include "state/input_status_state.h"
#include "state/providers.h"
#include "studio_fixture.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zentile;
using injector::InputStatus;

Q_DECLARE_METATYPE(zentile::injector::InputStatus::Kind)

class InputStatusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false")); }
    void notice_data();
    void notice();
    void containerFollowsTheInjector();
};

void InputStatusTest::notice_data()
{
    QTest::addColumn<InputStatus::Kind>("kind");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("allowAgain");
    using K = InputStatus::Kind;
    QTest::newRow("uinput") << K::Full << "uinput" << "" << "uinput" << false;
    QTest::newRow("portal") << K::Full << "portal" << "" << "desktop portal" << false;
    QTest::newRow("XTest on X11") << K::Full << "xtest" << "" << "XTest" << false;
    QTest::newRow("XTest under Wayland") << K::Partial << "xtest" << "Keys reach only X11 apps on this Wayland desktop"
                                         << "XTest" << false;
    QTest::newRow("unavailable") << K::Unavailable << "unavailable"
                                 << "Keystrokes are blocked: Zentile Studio can't reach your desktop's input"
                                 << "unavailable" << false;
    QTest::newRow("portal refused") << K::Refused << "unavailable" << "Input permission was refused" << "unavailable"
                                    << true;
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
}

void InputStatusTest::containerFollowsTheInjector()
{
    // A Wayland session reached through Xwayland only, until the portal appears.
    auto portalPresent = std::make_shared<bool>(false);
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
    overrides.settingsFilePath = settings.filePath(QStringLiteral("settings.ini"));
    overrides.injectorOptions = injector::KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)};
    state::StateContainer container(std::move(overrides));

    state::AccessibilityState &accessibility = container.accessibilityTrustedProvider();
    state::InputStatusState &input = container.inputStatusProvider();
    // Loading until the receiver exists; the start-up creates it.
    QVERIFY(!input.value());
    QVERIFY(!accessibility.value());
    container.injectorProvider();
    QVERIFY(input.value());
    QCOMPARE(input.value()->kind, InputStatus::Kind::Partial);
    QCOMPARE(state::inputNoticeText(*input.value()), QStringLiteral("Keys reach only X11 apps on this Wayland desktop"));
    QCOMPARE(accessibility.value(), std::optional<bool>(false));

    // "Allow again" chooses anew: the portal now answers, so no notice shows.
    QSignalSpy changed(&input, &state::InputStatusState::valueChanged);
    QSignalSpy trusted(&accessibility, &state::AccessibilityState::valueChanged);
    *portalPresent = true;
    testing::await(container.requestAccessibilityAccess());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(input.value()->kind, InputStatus::Kind::Full);
    QCOMPARE(state::inputNoticeText(*input.value()), QString());
    QCOMPARE(trusted.size(), 1);
    QCOMPARE(accessibility.value(), std::optional<bool>(true));
}

QTEST_GUILESS_MAIN(InputStatusTest)
#include "input_status_test.moc"
