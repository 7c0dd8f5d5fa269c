#pragma once

#include <cstdint>

// The smallest position i >= start at which the pattern lies wholly inside the
// data and matches byte for byte; count + 1 when there is none.
std::int64_t FindPattern(const unsigned char* data, std::int64_t count,
                         const unsigned char* pattern, std::int64_t length, std::int64_t start);
