#pragma once

#include <string>

// The absolute form of a folder path, against the process's current directory;
// an empty path names the current directory itself. Links are not resolved.
// Returns the path unchanged when the current directory cannot be read.
std::string FullPath(const std::string& path);
