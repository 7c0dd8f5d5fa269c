#pragma once

#include <string>

// The one place where a path is split into its folder and its name or joined
// from them. Everything works on the text alone, never on the disk.
//
// The folder part keeps what makes the rest of the path mean the same place:
// its last separator, or on Windows the root it cannot be split from (a
// drive "C:", "\\server\share", "\\?\C:"). So FolderPart(p) + NamePart(p)
// is always p, and a file named NamePart(p) joined to FolderPart(p) lies
// beside p, in drive C's current folder for a drive-relative "C:clip.mov".

// The rules a path is read by. Windows: a backslash or a slash separates
// (only a backslash after "\\?\"), and a root may stand without one.
enum class PathStyle { Posix, Windows };

// The rules of the system the program runs on (PathParts-posix.cpp or
// PathParts-win32.cpp).
PathStyle SystemPathStyle();

// The path up to and including its last separator, or its root when no
// separator follows the root; empty for a bare name (the current folder).
std::string FolderPart(const std::string& path, PathStyle style = SystemPathStyle());

// What follows the folder part: the file's own name; empty when the path
// ends with a separator or is a root alone ("C:", "\\server\share").
std::string NamePart(const std::string& path, PathStyle style = SystemPathStyle());

// A name up to its last "."; empty when it has no "." or begins with its
// only ".". Takes a name, not a path: a dot in a folder never counts.
std::string BaseName(const std::string& name);

// folder joined with name by one separator (the system's own: "\" on
// Windows), none added when folder ends in one or is a root that stands
// without one ("C:"); name alone when folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name,
                     PathStyle style = SystemPathStyle());
