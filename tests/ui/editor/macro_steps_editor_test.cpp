#include "ui/editor/macro_steps_editor.h"

#include "domain/actions/smart_key_action.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/editor/swatch_row.h"
#include "ui/editor/widget_param_editors.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zentile;
using ui::MacroStepDraft;

namespace {

// A host like the key editor panel: owns the drafts and redraws the editor on change.
struct Host
{
    std::vector<MacroStepDraft> drafts;
    int changes = 0;
    std::unique_ptr<ui::MacroStepsEditor> editor;

    explicit Host(std::vector<MacroStepDraft> initial)
        : drafts(std::move(initial))
    {
        editor = std::make_unique<ui::MacroStepsEditor>(drafts, [this] {
            ++changes;
            editor->rebuild();
        });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The cards on screen now (replaced cards are deleted later).
    QList<QWidget *> cards() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget *> result;
        for (QWidget *card : editor->findChildren<QWidget *>(QStringLiteral("macroStepCard"))) {
            if (!card->isHidden())
                result.append(card);
        }
        return result;
    }
    template<typename T>
    T *in(QWidget *card, const char *name) const
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *addButton() const { return editor->findChild<QPushButton *>(QStringLiteral("addStep")); }
};

} // namespace

class MacroStepsEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removeEnabledOnlyWithTwoOrMore()
    {
        Host host({MacroStepDraft{}});
        QCOMPARE(host.cards().size(), 1);
        QVERIFY(!host.in<QPushButton>(host.cards()[0], "removeStep")->isEnabled());
        host.addButton()->click();
        const QList<QWidget *> cards = host.cards();
        QCOMPARE(cards.size(), 2);
        for (QWidget *card : cards)
            QVERIFY(host.in<QPushButton>(card, "removeStep")->isEnabled());
    }

    void addStepAppendsADefaultStep()
    {
        Host host({MacroStepDraft{QStringLiteral("A"), 1, 10}, MacroStepDraft{QStringLiteral("B"), 2, 20}});
        host.addButton()->click();
        QCOMPARE(host.changes, 1);
        QCOMPARE(host.drafts.size(), size_t(3));
        QWidget *third = host.cards()[2];
        QCOMPARE(host.in<QLabel>(third, "stepTitle")->text(), QStringLiteral("Step 3"));
        QCOMPARE(host.in<ui::KeyDropdown>(third, "stepKey")->currentName(), QStringLiteral("Enter"));
        QCOMPARE(host.in<ui::ModifierChips>(third, "stepModifiers")->modifiers(), int64_t(0));
        QCOMPARE(host.in<QLineEdit>(third, "stepDelay")->text(), QStringLiteral("40"));
    }

    void removingMovesLaterCardsUp()
    {
        Host host({MacroStepDraft{QStringLiteral("A"), 0, 10}, MacroStepDraft{QStringLiteral("B"), 4, 200}});
        host.in<QPushButton>(host.cards()[0], "removeStep")->click();
        const QList<QWidget *> cards = host.cards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(host.in<QLabel>(cards[0], "stepTitle")->text(), QStringLiteral("Step 1"));
        QCOMPARE(host.in<ui::KeyDropdown>(cards[0], "stepKey")->currentName(), QStringLiteral("B"));
        QCOMPARE(host.in<ui::ModifierChips>(cards[0], "stepModifiers")->modifiers(), int64_t(4));
        QCOMPARE(host.in<QLineEdit>(cards[0], "stepDelay")->text(), QStringLiteral("200"));
        QVERIFY(!host.in<QPushButton>(cards[0], "removeStep")->isEnabled());
    }

    void delayField_data()
    {
        QTest::addColumn<QStringList>("typed"); // texts set in turn ("" clears)
        QTest::addColumn<QList<int>>("delays"); // the draft's delay after each
        QTest::newRow("letters keep the last integer") << QStringList{"abc"} << QList<int>{40};
        QTest::newRow("cleared keeps the last integer") << QStringList{""} << QList<int>{40};
        QTest::newRow("zero") << QStringList{"0"} << QList<int>{0};
        QTest::newRow("negative") << QStringList{"-10"} << QList<int>{-10};
        QTest::newRow("typing 1 then 5 into an emptied field") << QStringList{"", "1", "15"} << QList<int>{40, 1, 15};
    }
    void delayField()
    {
        QFETCH(QStringList, typed);
        QFETCH(QList<int>, delays);
        Host host({MacroStepDraft{}});
        QLineEdit *delay = host.in<QLineEdit>(host.cards()[0], "stepDelay");
        for (int i = 0; i < typed.size(); ++i) {
            delay->setText(typed[i]);
            QCOMPARE(host.drafts[0].delayMs, int64_t(delays[i]));
        }
        QCOMPARE(host.changes, 0); // delay edits need no redraw
    }

    void keyAndModifiersBuildTheStep()
    {
        domain::SmartKey::Fields fields;
        fields.label = "M";
        fields.action = std::make_shared<const domain::MacroAction>(std::vector<domain::MacroStep>{});
        ui::KeyEditorPanel panel(domain::SmartKey::create(std::move(fields)), {}, {}, {});
        QCOMPARE(panel.state().draft().steps.size(), size_t(1));
        ui::MacroStepsEditor *editor = panel.macroEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto card = [editor] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return editor->findChild<QWidget *>(QStringLiteral("macroStepCard"));
        };
        QComboBox *keys = card()->findChild<ui::KeyDropdown *>(QStringLiteral("stepKey"))->comboBox();
        const int num5 = keys->findText(QStringLiteral("Num 5"));
        keys->setCurrentIndex(num5);
        Q_EMIT keys->activated(num5);
        card()->findChild<ui::ModifierChips *>(QStringLiteral("stepModifiers"))->chip(0)->click(); // Ctrl
        card()->findChild<ui::ModifierChips *>(QStringLiteral("stepModifiers"))->chip(1)->click(); // Shift
        QCOMPARE(card()->findChild<ui::KeyDropdown *>(QStringLiteral("stepKey"))->currentName(), QStringLiteral("Num 5"));
        QCOMPARE(QString::fromStdString(panel.state()._buildAction()->toJson().dump()),
                 QStringLiteral(R"({"type":"macro","steps":[{"keyCode":93,"modifiers":3,"delayAfterMs":40}]})"));
    }
};

QTEST_MAIN(MacroStepsEditorTest)
#include "macro_steps_editor_test.moc"
