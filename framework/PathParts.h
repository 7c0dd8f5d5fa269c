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

// The form in which Windows' file functions take path whatever its length,
// by the Windows rules on any system (currentFolder: a full path, the folder a
// relative path is read from). A path whose full form is shorter than 260
// UTF-16 units (MAX_PATH with its terminating 0) comes back as given, for the
// system to read by its own rules. A longer one, which those rules refuse
// wherever the system's long-path switch is off, comes back verbatim,
// "\\?\C:\..." or "\\?\UNC\server\share\...". As the system then takes
// every character literally, the full form is made first: a relative path
// joined to currentFolder, a drive-relative "D:x" to currentFolder when that
// is on drive D and to "D:\" otherwise, a "\x" put on currentFolder's root;
// slashes become backslashes, doubled separators one, "." parts go and ".."
// parts take back the one before (never the root). A path that is verbatim
// already ("\\?\", "\\.\") comes back as given.
std::string VerbatimPath(const std::string& path, const std::string& currentFolder);
