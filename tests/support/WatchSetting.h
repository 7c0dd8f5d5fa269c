#pragma once

#include "framework/FolderWatch.h"

#include <chrono>
#include <thread>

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

// Whether a name freed during a run is taken again: only where the folder is
// watched. Without a watch the namer asks about each name once, so the names
// run on past one freed behind them.
inline bool FreedNamesAreTakenAgain() {
    return !FolderWatch::DisabledByEnvironment();
}

// Waits until a folder watch must have read what just happened in its folder:
// Linux queues a removal before it returns, and the watch reads the queue
// once its rest is over. (Windows delivers late; there RemovalsReachTheWatchLate.)
inline void LetTheWatchReadIt() {
#ifdef __linux__
    if (!FolderWatch::DisabledByEnvironment()) {
        std::this_thread::sleep_for(FolderWatch::kRest + std::chrono::milliseconds(10));
    }
#endif
}
