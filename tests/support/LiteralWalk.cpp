/*
 * Records what a walk over data yields by plain search: a percentage and pass number for each
 * pass, and its picture and sound ranges. A search that finds nothing returns count + 1, a value
 * no match can have, and that ends the walk.
 */
#include "LiteralWalk.h"

#include <algorithm>

Walk LiteralWalk(const Bytes& data) {
    const auto count = static_cast<std::int64_t>(data.size());
    const auto find = [&](const Bytes& pattern, std::int64_t from) {
        for (std::int64_t i = from; i + static_cast<std::int64_t>(pattern.size()) <= count; ++i) {
            if (std::equal(pattern.begin(), pattern.end(), data.begin() + i)) {
                return i;
            }
        }
        return count + 1;
    };
    const Bytes startMarker = {0xFF, 0xD8, 0xFF};
    const Bytes endMarker = {0xFF, 0xD9};
    Walk walk;
    std::int64_t p = 0;
    std::int64_t e = 0;
    // The last pass adds a percentage but no range. With FF D8 FF D9, the first pass gives {0, 4}
    // and {4, 4} and sets p to 5; e is still 2, so a second pass reports 50 and then breaks.
    while (e < count) {
        walk.percents.push_back(static_cast<int>(100.0 * static_cast<double>(e) / count));
        walk.passNumbers.push_back(static_cast<std::int64_t>(walk.ranges.size()) + 1);
        const std::int64_t s = find(startMarker, p);
        e = find(endMarker, p + 1);
        if (s == count + 1 || e == count + 1) {
            break;
        }
        const std::int64_t n = find(startMarker, p + 1);
        walk.ranges.push_back({{s, e + 2}, {e + 2, n == count + 1 ? count : n}});
        p = n;
    }
    return walk;
}
