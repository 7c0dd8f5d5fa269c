#pragma once

#include "framework/FolderWatch.h"

// Windows delivers a removal to the folder watch a little after it happened,
// so a name freed just before a search may be found one search late there.
// Exact names for such removals are checked on Windows with the watch off.
inline bool RemovalsReachTheWatchLate() {
#ifdef _WIN32
    return !FolderWatch::DisabledByEnvironment();
#else
    return false;
#endif
}
