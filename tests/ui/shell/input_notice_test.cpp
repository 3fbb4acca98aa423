// The main window's input notice and its fix dialog, fed from the input status.
#include "state/studio_fixture.h"

#include "ui/shell/input_notice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zentile;
using testing::TestStudio;
using Kind = injector::InputStatus::Kind;

Q_DECLARE_METATYPE(injector::InputStatus::Kind)

class InputNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textAndFix_data();
    void textAndFix();
    void followsTheStatus();
};

void InputNoticeTest::textAndFix_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowAgain");
    QTest::newRow("unavailable") << Kind::Unavailable << QStringLiteral("unavailable")
                                 << QStringLiteral("Keystrokes are blocked: Zentile Studio can't reach your desktop's input")
                                 << false;
    QTest::newRow("XTest under Wayland") << Kind::Partial << QStringLiteral("xtest")
                                         << QStringLiteral("Keys reach only X11 apps on this Wayland desktop") << false;
    QTest::newRow("portal refused") << Kind::Refused << QStringLiteral("unavailable")
                                    << QStringLiteral("Input permission was refused") << true;
}

void InputNoticeTest::textAndFix()
{
    QFETCH(Kind, kind);
    QFETCH(QString, backend);
    QFETCH(QString, text);
    QFETCH(bool, allowAgain);
    TestStudio studio;
    studio.state->inputStatusProvider().setValue(injector::InputStatus{kind, backend.toStdString(), {}});
    ui::InputNotice notice(*studio.state);
    notice.show();
    QCOMPARE(notice.text(), text);

    QTest::mouseClick(notice.fixButton(), Qt::LeftButton);
    auto *dialog = notice.findChild<ui::InputFixDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->allowAgainButton() != nullptr, allowAgain);
    QCOMPARE(dialog->copyButton() != nullptr, !allowAgain);
    if (!allowAgain) {
        const auto labels = dialog->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts.append(label->text());
        const QString all = texts.join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("70-zentile-studio-uinput.rules")));
        QVERIFY(all.contains(QStringLiteral("Then log out and back in.")));
        QVERIFY(all.contains(ui::InputFixDialog::manualCommands()));
        QVERIFY(ui::InputFixDialog::manualCommands().contains(QStringLiteral("TAG+=\"uaccess\"")));
        QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), ui::InputFixDialog::manualCommands());
    }
    dialog->reject();
}

void InputNoticeTest::followsTheStatus()
{
    TestStudio studio;
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Partial, "xtest", {}});
    ui::InputNotice notice(*studio.state);
    QCOMPARE(notice.text(), QStringLiteral("Keys reach only X11 apps on this Wayland desktop"));
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Refused, "unavailable", {}});
    QCOMPARE(notice.text(), QStringLiteral("Input permission was refused"));
    // No notice text for full reach.
    QVERIFY(state::inputNoticeText(injector::InputStatus{Kind::Full, "uinput", {}}).isEmpty());
    QVERIFY(state::inputNoticeText(injector::InputStatus{Kind::Full, "portal", {}}).isEmpty());
}

QTEST_MAIN(InputNoticeTest)
#include "input_notice_test.moc"
