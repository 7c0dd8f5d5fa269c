/*
 * Recognises by name alone, without touching the disk, the files and folders a disk check leaves
 * behind; letters match in either case because both sides go through tolower.
 */
#include "framework/DiskCheckFiles.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualFolded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithFolded(const std::string& name, const std::string& end) {
    // Strictly longer, so a bare ".chk" with nothing before it does not count.
    return name.size() > end.size() && EqualFolded(name.substr(name.size() - end.size()), end);
}

} // namespace

bool IsDiskCheckFileName(const std::string& name) {
    return EndsWithFolded(name, ".chk") || EndsWithFolded(name, ".rec");
}

bool IsDiskCheckFolderName(const std::string& name) {
    static const std::string kFound = "found.";
    // Nine characters in all, six for the prefix and three digits: "FOUND.012" passes, "FOUND.12"
    // does not.
    return name.size() == kFound.size() + 3 && EqualFolded(name.substr(0, kFound.size()), kFound) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kFound.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}
