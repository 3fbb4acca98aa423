// The desktop application's own window: the settings dialog, in English and in German.
#include "scene_registry.h"

#include "state/app_settings.h"
#include "ui/desktop/autostart_entry.h"
#include "ui/desktop/settings_dialog.h"
#include "ui/desktop/translations.h"

#include <QDir>

using namespace zentile;

namespace {

// Builds the settings dialog on files inside the scene's scratch directory, with the given
// language and login state.
std::unique_ptr<QWidget> buildSettings(screens::SceneContext &context, const QLocale &locale, bool startAtLogin)
{
    auto translations = std::make_shared<ui::Translations>();
    // Installed before the dialog is built, so the translator is already in place when its
    // constructor runs.
    translations->install(locale);
    context.keep(translations);
    const QDir scratch(context.scratchDirectory());
    // The dialog receives *settings, not the shared pointer, so the context has to hold the object
    // once this function returns.
    auto settings = std::make_shared<state::AppSettings>(scratch.filePath(QStringLiteral("settings.ini")));
    context.keep(settings);
    // The entry's path lies under the scratch directory, so the call to setEnabled below works on
    // a file there and not on the user's own autostart entry.
    ui::AutostartEntry autostart(scratch.filePath(QStringLiteral("autostart/io.zentile.Studio.desktop")));
    autostart.setEnabled(startAtLogin);
    return std::make_unique<ui::SettingsDialog>(*settings, autostart, true);
}

ZENTILE_SCENE(screens::Scene{QStringLiteral("desktop-settings"), QStringLiteral("Settings dialog, start at login on"),
                             QSize(480, 220), [](screens::SceneContext &context) {
                                 return buildSettings(context, QLocale(QLocale::English), true);
                             },
                             {}});
// Start at login is off here and on in the English scene.
ZENTILE_SCENE(screens::Scene{QStringLiteral("desktop-settings-de"), QStringLiteral("Settings dialog in German"),
                             QSize(480, 220), [](screens::SceneContext &context) {
                                 return buildSettings(context, QLocale(QLocale::German), false);
                             },
                             {}});

} // namespace
