// SPDX-License-Identifier: Apache-2.0
// The clean exit releases what the phone holds before it rewrites the settings file, and
// still saves the window when the release fails.
#include "ui/desktop/clean_exit.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <stdexcept>

using namespace zentile;

class CleanExitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releasesBeforeSaving_data();
    void releasesBeforeSaving();
};

void CleanExitTest::releasesBeforeSaving_data()
{
    QTest::addColumn<bool>("releaseFails");
    QTest::newRow("release succeeds") << false;
    QTest::newRow("release fails") << true;
}

void CleanExitTest::releasesBeforeSaving()
{
    QFETCH(bool, releaseFails);
    QStringList steps;
    // The release takes a while (queued input still runs): the save must wait for it.
    auto release = [&steps, releaseFails]() -> QCoro::Task<> {
        steps << QStringLiteral("release started");
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(50));
        co_await timer;
        steps << QStringLiteral("released");
        if (releaseFails)
            throw std::runtime_error("backend gone");
    };
    auto save = [&steps] { steps << QStringLiteral("saved"); };
    QCoro::waitFor(ui::cleanExit(release, save));
    QCOMPARE(steps, (QStringList{"release started", "released", "saved"}));
}

QTEST_GUILESS_MAIN(CleanExitTest)
#include "clean_exit_test.moc"
