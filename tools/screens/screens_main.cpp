// zentile-screens: draws the studio's windows offscreen in their typical states, one PNG
// per registered scene, for people to look at. With --grab-display it instead saves what
// the X display shows (the running studio under Xvfb, say), as a user would see it.
//   zentile-screens [--out DIR] [--list] [NAME-FILTER...]
//   zentile-screens --grab-display FILE
#include "scene_registry.h"

#include "ui/theme/style_sheet.h"

#include <QApplication>
#include <QScreen>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstring>

#ifndef ZENTILE_SCREENS_DEFAULT_OUT
// Must be a string literal, because it is pasted into QStringLiteral below.
#define ZENTILE_SCREENS_DEFAULT_OUT "screens"
#endif

namespace zentile::screens {

// The list is created on the first call, so scenes that register during static initialisation find
// it ready whichever source file is initialised first.
std::vector<Scene> &sceneRegistry()
{
    static std::vector<Scene> scenes;
    return scenes;
}

// Runs the event loop by hand until the condition holds. The condition is tested before the clock,
// so one that is already true succeeds even with a zero timeout. Event handlers run inside this
// call, so they may change what the caller holds.
bool SceneContext::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Processes events for the whole duration, with at least one pass even when it is zero.
void SceneContext::settle(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < duration.count());
}

} // namespace zentile::screens

int main(int argc, char *argv[])
{
    using namespace zentile;
    // Scenes draw offscreen; grabbing the display needs the real one.
    const bool grabsDisplay = std::any_of(argv + 1, argv + argc, [](const char *arg) {
        // Accepts both spellings the parser knows; 15 is the length of "--grab-display=". The
        // arguments are scanned by hand because the platform must be chosen before QApplication
        // exists, and the parser runs only after that.
        return std::strcmp(arg, "--grab-display") == 0 || std::strncmp(arg, "--grab-display=", 15) == 0;
    });
    // A platform already set in the environment wins over both defaults.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", grabsDisplay ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zentile-screens"));
    // Scenes never touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    ui::Theme::apply(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the studio's windows into PNG files."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir"),
                                       QStringLiteral(ZENTILE_SCREENS_DEFAULT_OUT));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the scenes and exit."));
    const QCommandLineOption grabOption(QStringLiteral("grab-display"),
                                        QStringLiteral("Save the whole X display to a PNG file and exit."),
                                        QStringLiteral("file"));
    parser.addOption(outOption);
    parser.addOption(listOption);
    parser.addOption(grabOption);
    parser.addPositionalArgument(QStringLiteral("filter"), QStringLiteral("Draw only scenes whose name contains it."));
    // Exits by itself on --help or an unknown option, so the code below sees only valid options.
    parser.process(app);

    QTextStream out(stdout);
    if (parser.isSet(grabOption)) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QString file = parser.value(grabOption);
        // A missing screen, an empty grab and a failed write all end in the same message and exit
        // code 1.
        if (!screen || !screen->grabWindow(0).save(file)) {
            out << "cannot grab the display into " << file << "\n";
            return 1;
        }
        out << "wrote " << file << "\n";
        return 0;
    }

    auto &scenes = screens::sceneRegistry();
    // Registration order across source files is not fixed, so sorting by name keeps the listing
    // and the drawing order the same between builds.
    std::sort(scenes.begin(), scenes.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    if (parser.isSet(listOption)) {
        for (const auto &scene : scenes)
            out << scene.name << "\t" << scene.description << "\n";
        return 0;
    }

    const QStringList filters = parser.positionalArguments();
    const QDir outDir(parser.value(outOption));
    // Creates missing parent folders too and succeeds when the folder already exists.
    if (!QDir().mkpath(outDir.absolutePath())) {
        out << "cannot create " << outDir.absolutePath() << "\n";
        return 1;
    }

    int drawn = 0;
    int failed = 0;
    for (const auto &scene : scenes) {
        // A scene is drawn when its name contains at least one filter, case-sensitively: "theme"
        // matches theme-sampler, "Theme" does not. Without filters every scene is drawn.
        if (!filters.isEmpty()
            && std::none_of(filters.begin(), filters.end(), [&](const QString &f) { return scene.name.contains(f); }))
            continue;
        // The order of these three matters. Locals are destroyed in reverse, so the widget goes
        // first, then the context with the services it keeps, and last the folder those services
        // write to.
        QTemporaryDir scratch;
        screens::SceneContext context(scratch.path());
        std::unique_ptr<QWidget> widget;
        try {
            widget = scene.build(context);
        } catch (const std::exception &e) {
            out << "FAIL " << scene.name << ": " << e.what() << "\n";
            ++failed;
            continue;
        }
        // A builder returns null when its scene cannot be set up, for example when no phone could
        // link. That counts as neither drawn nor failed.
        if (!widget) {
            out << "SKIP " << scene.name << "\n";
            continue;
        }
        widget->resize(scene.size);
        widget->show();
        context.settle();
        // Runs on a visible, laid-out widget; the second settle lets its changes reach the screen
        // before the grab.
        if (scene.prepare) {
            scene.prepare(*widget, context);
            context.settle();
        }
        const QString file = outDir.filePath(scene.name + QStringLiteral(".png"));
        if (widget->grab().save(file)) {
            out << "wrote " << file << "\n";
            ++drawn;
        } else {
            out << "FAIL " << scene.name << ": cannot write " << file << "\n";
            ++failed;
        }
        // Closes the window while its services still exist, then lets leftover events run before
        // the context goes.
        widget.reset();
        context.settle(std::chrono::milliseconds(20));
    }
    out << drawn << " scene(s) drawn, " << failed << " failed\n";
    // Skipped scenes do not affect the exit code; a single failure makes it 1.
    return failed == 0 ? 0 : 1;
}
