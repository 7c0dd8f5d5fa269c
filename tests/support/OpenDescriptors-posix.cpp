/*
 * Counts the entries of /proc/self/fd by their link targets. The listing's own descriptor is among
 * them, so compare two counts rather than reading one alone.
 */
#include "OpenDescriptors.h"

#include <filesystem>
#include <system_error>

int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // An entry whose link cannot be read still counts.
        if (!error && target.string() == "anon_inode:inotify") {
            continue;
        }
        ++count;
    }
    return count;
}
