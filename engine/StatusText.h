#pragma once

#include <string>

// The two-line status of a pass: the file's display name, then in Russian the
// number of frames processed.
std::string StatusText(const std::string& displayName, long long passNumber);
