#pragma once

#include <optional>
#include <string>
#include <vector>

// The little of the file system that korvex-cli needs beyond the file class,
// to tell what its arguments stand for. Only FileSystem-posix.cpp and
// FileSystem-win32.cpp see the system's headers.

enum class PathKind { Missing, File, Folder, Other };

// What path names now, links followed: a regular file, a folder, something
// else (a device, a pipe), or nothing that can be seen.
PathKind KindOfPath(const std::string& path);

// The paths of the regular files directly in folder, links followed, in no
// particular order, each as folder as written (a separator added when it has
// none at its end) and the file's name; folders and everything else are left
// out. Throws CFileException naming folder when it cannot be read.
std::vector<std::string> FilesIn(const std::string& folder);

// Where the system hands wildcards to the program unexpanded (Windows): for an
// argument with "*" or "?" in its last part, the paths of the files (not
// folders) that the part matches, as the system's own tools match it (letters
// in either case), each as the argument's folder part as written and the
// file's name; none when nothing matches or the folder is missing. Throws
// CFileException naming the argument when its folder cannot be read.
// Nothing (std::nullopt) for an argument without wildcards, and always where
// the shell has expanded them already (POSIX).
std::optional<std::vector<std::string>> FilesMatching(const std::string& argument);
