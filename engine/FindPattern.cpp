#include "engine/FindPattern.h"

#include <cstring>

std::int64_t FindPattern(const unsigned char* data, std::int64_t count,
                         const unsigned char* pattern, std::int64_t length, std::int64_t start) {
    const std::int64_t notFound = PatternNotFound(count);
    if (start < 0 || length <= 0 || start > count - length) {
        return notFound;
    }
    const std::int64_t last = count - length; // the last position where the pattern fits
    const unsigned char* at = data + start;
    const unsigned char* const stop = data + last + 1;
    const auto rest = static_cast<std::size_t>(length - 1);
    // memchr finds candidates for the first byte; only they are compared in full.
    while (at < stop) {
        const void* hit = std::memchr(at, pattern[0], static_cast<std::size_t>(stop - at));
        if (hit == nullptr) {
            return notFound;
        }
        at = static_cast<const unsigned char*>(hit);
        if (std::memcmp(at + 1, pattern + 1, rest) == 0) {
            return at - data;
        }
        ++at;
    }
    return notFound;
}
