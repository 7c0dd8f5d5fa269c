#pragma once

#include <cstdint>

// What FindPattern returns when the pattern lies nowhere from start on: one
// past the last position of the data's count bytes.
constexpr std::int64_t PatternNotFound(std::int64_t count) {
    return count + 1;
}

// The smallest position i >= start at which the pattern lies wholly inside the
// data and matches byte for byte; PatternNotFound(count) when there is none.
std::int64_t FindPattern(const unsigned char* data, std::int64_t count,
                         const unsigned char* pattern, std::int64_t length, std::int64_t start);
