#pragma once

// How the desktop knows the studio: one reverse-DNS id for the launcher entry, the icon,
// the AppStream metadata, the autostart entry and the window (Wayland app id).
namespace zentile::ui {

inline constexpr char kAppId[] = "io.zentile.Studio";
// The installed program's name, as launchers and the autostart entry call it.
inline constexpr char kExecutableName[] = "zentile-studio";

} // namespace zentile::ui
