/*
 * Puts the current directory before a relative path, leaving any ".." parts in place.
 */
#include "FullPath.h"

#include "PathParts.h"

#include <cerrno>
#include <string>
#include <vector>

#include <unistd.h>

std::string FullPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return path;
        }
        // ERANGE means the buffer was too small, so 4096 becomes 8192 and so on.
        buffer.resize(buffer.size() * 2);
    }
    const std::string folder = buffer.data();
    if (path.empty() || path == ".") {
        return folder;
    }
    return JoinPath(folder, path);
}
