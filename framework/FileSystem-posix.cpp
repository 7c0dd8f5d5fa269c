/*
 * Looks at paths, lists folders and makes them with POSIX calls. Simple questions answer a failure
 * with a plain value such as Missing or no size, while FolderEntries and MakeFolder throw a
 * CFileException whose cause comes from FileErrorCause, as the file class's do.
 */
#include "framework/FileSystem.h"

#include "framework/FileErrorCause.h"
#include "framework/PathParts.h"

#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the listing however the caller leaves.
struct Listing {
    DIR* Handle;
    ~Listing() {
        if (Handle != nullptr) {
            ::closedir(Handle);
        }
    }
};

[[noreturn]] void ThrowFor(int code, const std::string& folder) {
    throw CFileException(FileErrorCause(static_cast<unsigned long>(code), folder), folder);
}

} // namespace

PathKind KindOfPath(const std::string& path) {
    struct stat info {};
    // stat() follows links, so a link is judged by its target. Any failure, denied access
    // included, reads as Missing.
    if (::stat(path.c_str(), &info) != 0) {
        return PathKind::Missing;
    }
    if (S_ISDIR(info.st_mode)) {
        return PathKind::Folder;
    }
    return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
    Listing listing{::opendir(folder.c_str())};
    if (listing.Handle == nullptr) {
        ThrowFor(errno, folder);
    }
    // The descriptor belongs to the listing and closes with it. Entries are looked up relative to
    // it, so no full path has to be joined.
    const int folderDescriptor = ::dirfd(listing.Handle);
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir() returns null both at the end and on an error, and leaves errno alone at the
        // end; clearing it before each call is what tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(listing.Handle);
        if (entry == nullptr) {
            if (errno != 0) {
                ThrowFor(errno, folder);
            }
            return entries;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Two looks at one entry: own describes the name itself, target what it leads to. A link
        // to a folder thus gets IsLink true and Kind Folder.
        struct stat own {};
        struct stat target {};
        if (::fstatat(folderDescriptor, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstatat(folderDescriptor, entry->d_name, &target, 0) != 0) {
            continue; // gone, or a link that leads nowhere
        }
        FolderEntry found;
        found.Name = name;
        found.IsLink = S_ISLNK(own.st_mode);
        found.Kind = S_ISDIR(target.st_mode)   ? PathKind::Folder
                     : S_ISREG(target.st_mode) ? PathKind::File
                                               : PathKind::Other;
        entries.push_back(std::move(found));
    }
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return;
    }
    // Saved before KindOfPath, whose stat() may change errno.
    const int code = errno;
    if (code == EEXIST && KindOfPath(path) == PathKind::Folder) {
        return;
    }
    // EEXIST here means that something other than a folder has the name. FileErrorCause has no
    // case for it, so ENOTDIR is passed instead and gives badPath rather than generic.
    ThrowFor(code == EEXIST ? ENOTDIR : code, path);
}

std::optional<std::uint64_t> FileSizeOf(const std::string& path) {
    struct stat info {};
    // An empty file gives 0, which differs from no value: a folder, a device or a failed look.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::vector<std::string>> FilesMatching(const std::string&) {
    return std::nullopt; // the shell has expanded every pattern it could
}

bool CanMakeFilesIn(const std::string& folder) {
    // Adding a file to a folder takes both write and search permission on it; an empty name stands
    // for the current directory.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}
