// SPDX-License-Identifier: Apache-2.0
// On a real X server, with Qt's own tray check: an XEmbed tray that appears after the
// studio started (its manager selection is taken later) is found by asking again.
#include "ui/desktop/tray_watcher.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>

#include <string>

using namespace zentile;

class TrayWatcherX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lateXEmbedTrayIsFound();

private:
    Display *m_display = nullptr;
};

void TrayWatcherX11Test::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "needs an X server (DISPLAY)");
}

void TrayWatcherX11Test::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void TrayWatcherX11Test::lateXEmbedTrayIsFound()
{
    // No session bus here: only the X server can tell.
    const QDBusConnection noBus(QStringLiteral("none"));
    QVERIFY(!ui::TrayWatcher::systemTrayAvailable(noBus));
    ui::TrayWatcher watcher(noBus, [noBus] { return ui::TrayWatcher::systemTrayAvailable(noBus); },
                            {std::chrono::milliseconds(50), std::chrono::seconds(20)});
    QSignalSpy appeared(&watcher, &ui::TrayWatcher::trayAppeared);
    watcher.start();
    QTest::qWait(200);
    QCOMPARE(appeared.count(), 0);
    QVERIFY(watcher.isRetrying());

    // A panel comes up: it takes the tray manager selection of the screen.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(m_display));
    const Atom trayAtom = XInternAtom(m_display, selection.c_str(), False);
    const Window panel = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_display, trayAtom, panel, CurrentTime);
    XSync(m_display, False);
    QCOMPARE(XGetSelectionOwner(m_display, trayAtom), panel);

    QTRY_COMPARE(appeared.count(), 1);
    QVERIFY(watcher.found());
    QVERIFY(!watcher.isRetrying());
    XDestroyWindow(m_display, panel);
    XSync(m_display, False);
}

QTEST_MAIN(TrayWatcherX11Test)
#include "tray_watcher_x11_test.moc"
