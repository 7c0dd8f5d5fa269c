#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The little of the file system that the front ends need beyond the file
// class, to tell what their arguments stand for and to walk folders. Only
// FileSystem-posix.cpp and FileSystem-win32.cpp see the system's headers.

enum class PathKind { Missing, File, Folder, Other };

// What path names now, links followed: a regular file, a folder, something
// else (a device, a pipe), or nothing that can be seen.
PathKind KindOfPath(const std::string& path);

// Where the system hands wildcards to the program unexpanded (Windows): for an
// argument with "*" or "?" in its last part, the paths of the files (not
// folders) that the part matches, as the system's own tools match it (letters
// in either case), each as the argument's folder part as written and the
// file's name; none when nothing matches or the folder is missing. Throws
// CFileException naming the argument when its folder cannot be read.
// Nothing (std::nullopt) for an argument without wildcards, and always where
// the shell has expanded them already (POSIX).
std::optional<std::vector<std::string>> FilesMatching(const std::string& argument);

// One entry of a folder, as FolderEntries sees it.
struct FolderEntry {
    std::string Name;
    PathKind Kind = PathKind::Other; // links followed
    // A link (a symbolic link or, on Windows, any reparse point such as a
    // junction), told apart so that a walk need not follow it into a loop.
    bool IsLink = false;
    // Hidden or marked as the system's (Windows' own attributes: "System
    // Volume Information", "$RECYCLE.BIN"); never on POSIX, where a leading
    // dot is the only mark and the caller looks at the name.
    bool IsHiddenOrSystem = false;
};

// Every entry directly in folder but "." and "..", in no particular order.
// An entry that cannot be looked at is left out. Throws CFileException
// naming folder when it cannot be read.
std::vector<FolderEntry> FolderEntries(const std::string& folder);

// Makes the folder at path unless a folder is there already; its parent must
// exist. Throws CFileException naming path when it cannot be made (also when
// a file stands there).
void MakeFolder(const std::string& path);

// The size of the regular file at path, links followed; nothing when there
// is none or it cannot be looked at.
std::optional<std::uint64_t> FileSizeOf(const std::string& path);

// Whether new files can be made in the folder at path: false for a folder on
// a read-only medium (a locked memory card) or one the user may not write
// in. On Windows a file is made and removed at once to find out, as only that
// tells; POSIX asks the system. Never throws.
bool CanMakeFilesIn(const std::string& folder);
