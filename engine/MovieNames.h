#pragma once

#include <string>

// The part of a movie path after its last separator (backslash or slash on
// Windows, slash elsewhere); the whole path when it has none.
std::string DisplayName(const std::string& moviePath);

// The display name up to its last "."; empty when it has no "." or begins with
// its only ".".
std::string BaseName(const std::string& displayName);

// folder joined with name by the platform's separator; name alone when folder
// is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// The two-line status of a pass: the file's display name, then in Russian the
// number of frames processed.
std::string StatusText(const std::string& displayName, long long passNumber);
