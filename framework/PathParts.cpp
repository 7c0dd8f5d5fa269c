#include "PathParts.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(const std::string& path, std::size_t at) {
    return path.size() >= at + 2 && IsLetter(path[at]) && path[at + 1] == ':';
}

// "\\?\" and "\\.\": the system takes the rest as it stands, slashes included.
bool IsVerbatim(const std::string& path) {
    return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' &&
           (path[2] == '?' || path[2] == '.') && path[3] == '\\';
}

const char* Separators(const std::string& path, PathStyle style) {
    if (style == PathStyle::Posix) {
        return "/";
    }
    return IsVerbatim(path) ? "\\" : "\\/";
}

// The end of "server\share" (or of "server" alone) from at.
std::size_t EndOfShare(const std::string& path, std::size_t at, const char* separators) {
    const auto server = path.find_first_of(separators, at);
    if (server == std::string::npos) {
        return path.size();
    }
    const auto share = path.find_first_of(separators, server + 1);
    return share == std::string::npos ? path.size() : share;
}

// How much of a Windows path is a root that no split may cut: a drive "C:",
// "\\server\share", "\\?\C:", "\\?\UNC\server\share" or "\\.\device". Its
// separator, when one follows, is not part of it.
std::size_t RootLength(const std::string& path) {
    if (IsVerbatim(path)) {
        if (HasDrive(path, 4)) {
            return 6;
        }
        if (path.compare(4, 4, "UNC\\") == 0) {
            return EndOfShare(path, 8, "\\");
        }
        const auto device = path.find('\\', 4);
        return device == std::string::npos ? path.size() : device;
    }
    const bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                     (path[1] == '\\' || path[1] == '/');
    if (unc) {
        return EndOfShare(path, 2, "\\/");
    }
    return HasDrive(path, 0) ? 2 : 0;
}

// Where the name begins: behind the last separator, else behind the root.
std::size_t NameStart(const std::string& path, PathStyle style) {
    const std::size_t root = style == PathStyle::Windows ? RootLength(path) : 0;
    const auto separator = path.find_last_of(Separators(path, style));
    if (separator != std::string::npos && separator + 1 > root) {
        return separator + 1;
    }
    return root;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Characters that text takes in the wide API: one a UTF-8 sequence, two for
// one of four bytes (a surrogate pair).
std::size_t Utf16Length(const std::string& text) {
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            length += byte >= 0xF0 ? 2 : 1;
        }
    }
    return length;
}

// path with its root, as the system would complete it, still unnormalised.
std::string FullForm(const std::string& path, const std::string& currentFolder) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return path; // a share
    }
    if (HasDrive(path, 0)) {
        if (path.size() > 2 && IsSeparator(path[2])) {
            return path;
        }
        const bool sameDrive = HasDrive(currentFolder, 0) &&
                               std::toupper(static_cast<unsigned char>(path[0])) ==
                                   std::toupper(static_cast<unsigned char>(currentFolder[0]));
        const std::string base = sameDrive ? currentFolder : path.substr(0, 2) + '\\';
        return JoinPath(base, path.substr(2), PathStyle::Windows);
    }
    if (!path.empty() && IsSeparator(path[0])) {
        return currentFolder.substr(0, RootLength(currentFolder)) + path;
    }
    return JoinPath(currentFolder, path, PathStyle::Windows);
}

// The verbatim form of a full path: its root prefixed, its parts resolved.
std::string Verbatim(const std::string& full) {
    const std::size_t rootLength = RootLength(full);
    std::string root = full.substr(0, rootLength);
    if (!IsVerbatim(root)) {
        std::replace(root.begin(), root.end(), '/', '\\');
        root = HasDrive(root, 0) ? "\\\\?\\" + root : "\\\\?\\UNC\\" + root.substr(2);
    }
    std::vector<std::string> parts;
    for (std::size_t at = rootLength; at < full.size();) {
        std::size_t end = at;
        while (end < full.size() && !IsSeparator(full[end])) {
            ++end;
        }
        const std::string part = full.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string verbatim = root;
    for (const std::string& part : parts) {
        verbatim += '\\' + part;
    }
    if (parts.empty() || IsSeparator(full.back())) {
        verbatim += '\\'; // a root, or a folder named as one
    }
    return verbatim;
}

} // namespace

std::string FolderPart(const std::string& path, PathStyle style) {
    return path.substr(0, NameStart(path, style));
}

std::string NamePart(const std::string& path, PathStyle style) {
    return path.substr(NameStart(path, style));
}

std::string BaseName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string JoinPath(const std::string& folder, const std::string& name, PathStyle style) {
    const bool separated =
        !folder.empty() &&
        std::string(Separators(folder, style)).find(folder.back()) != std::string::npos;
    const bool bareDrive = style == PathStyle::Windows && folder.size() == 2 && HasDrive(folder, 0);
    if (folder.empty() || separated || bareDrive) {
        return folder + name; // "C:name" stays in drive C's current folder
    }
    return folder + (style == PathStyle::Windows ? '\\' : '/') + name;
}

std::string VerbatimPath(const std::string& path, const std::string& currentFolder) {
    constexpr std::size_t kLongestPlainPath = 259;
    if (IsVerbatim(path)) {
        return path;
    }
    const std::string full = FullForm(path, currentFolder);
    return Utf16Length(full) <= kLongestPlainPath ? path : Verbatim(full);
}
