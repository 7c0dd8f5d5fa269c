/*
 * Sets up a watched folder with more files than the inotify queue takes events, then removes them
 * in one go. The constructor stores a reason instead of throwing when the watch or the limit does
 * not allow it, so look at Unavailable before calling Overflow.
 */
#include "QueueFlood.h"

#include <filesystem>
#include <fstream>

namespace {

// More would take long to make.
constexpr long long kMostFiles = 1'000'000;

} // namespace

QueueFlood::QueueFlood() {
    if (FolderWatch::DisabledByEnvironment()) {
        m_unavailable = "folder watches are off";
        return;
    }
    long long limit = 0;
    // limit stays 0 when the setting cannot be read, and the check below then gives up.
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    if (limit <= 0 || limit >= kMostFiles) {
        m_unavailable = "the event queue's size is unknown or too large to fill";
        return;
    }
    // Files are made before the watch begins: only their removals count.
    m_files = limit + 16;
    for (long long i = 0; i < m_files; ++i) {
        std::ofstream(m_folder.Path() / std::to_string(i));
    }
    m_watch = std::make_unique<FolderWatch>(m_folder.Path().string());
    if (!m_watch->IsActive()) {
        m_unavailable = "the flooded folder gets no watch";
    }
}

void QueueFlood::Overflow() {
    // After an early return from the constructor m_files is 0, and nothing is removed.
    for (long long i = 0; i < m_files; ++i) {
        std::filesystem::remove(m_folder.Path() / std::to_string(i));
    }
}
