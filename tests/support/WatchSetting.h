#pragma once

#include <cstdlib>
#include <string_view>

// Windows delivers a removal to the folder watch a little after it happened,
// so a name freed just before a search may be found one search late there.
// Exact names for such removals are checked on Windows with the watch off.
inline bool RemovalsReachTheWatchLate() {
#ifdef _WIN32
    const char* setting = std::getenv("KORVEX_FOLDER_WATCH");
    return setting == nullptr || std::string_view(setting) != "off";
#else
    return false;
#endif
}
