#pragma once

// The consumer-page (media and system) usages the desktop injector plays, by name, in the
// order the key editor lists them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zentile::domain {

struct MediaKey
{
    int64_t usage;
    const char *name;
};

inline constexpr std::array<MediaKey, 28> kMediaKeys{{
    {0x00CD, "Play/Pause"},      {0x00B0, "Play"},          {0x00B1, "Pause"},          {0x00B5, "Next track"},
    {0x00B6, "Previous track"},  {0x00B7, "Stop"},          {0x00B3, "Fast forward"},   {0x00B4, "Rewind"},
    {0x00B2, "Record"},          {0x00B8, "Eject"},         {0x00E2, "Mute"},           {0x00E9, "Volume up"},
    {0x00EA, "Volume down"},     {0x006F, "Brightness up"}, {0x0070, "Brightness down"}, {0x0032, "Sleep"},
    {0x0183, "Media player"},    {0x018A, "Email"},         {0x0192, "Calculator"},     {0x0194, "File browser"},
    {0x0196, "Web browser"},     {0x0221, "Search"},        {0x0223, "Home page"},      {0x0224, "Browser back"},
    {0x0225, "Browser forward"}, {0x0226, "Stop loading"},  {0x0227, "Refresh"},        {0x022A, "Bookmarks"},
}};

// The name of a known usage, or nothing.
inline std::optional<std::string> mediaKeyName(int64_t usage)
{
    for (const MediaKey &key : kMediaKeys) {
        if (key.usage == usage)
            return std::string(key.name);
    }
    return std::nullopt;
}

} // namespace zentile::domain
