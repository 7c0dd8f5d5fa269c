/*
 * Plain string work with no file access: a movie path is cut to its display name and then its base
 * name, while folders are joined and status lines worded separately.
 */
#include "engine/MovieNames.h"

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
constexpr char kSeparator = '\\';
#else
constexpr const char* kSeparators = "/";
constexpr char kSeparator = '/';
#endif

} // namespace

std::string DisplayName(const std::string& moviePath) {
    // A path that ends in a separator gives an empty name, since substr accepts a start equal to
    // the length.
    const auto separator = moviePath.find_last_of(kSeparators);
    return separator == std::string::npos ? moviePath : moviePath.substr(separator + 1);
}

std::string BaseName(const std::string& displayName) {
    // Only the last dot counts: "a.b.avi" gives "a.b".
    const auto dot = displayName.rfind('.');
    return dot == std::string::npos ? std::string() : displayName.substr(0, dot);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    // Either Windows separator at the end counts, so none is doubled.
    if (std::string(kSeparators).find(last) != std::string::npos) {
        return folder + name;
    }
    return folder + kSeparator + name;
}

std::string StatusText(const std::string& displayName, long long passNumber) {
    return "Searching pictures and sound in file " + displayName + ".\r\nОбработано " +
           std::to_string(passNumber) + " кадров";
}
