#include "engine/FindPattern.h"

#include "support/MovieBuilder.h"

#include <gtest/gtest.h>

TEST(FindPattern, FirstWholeMatchFromStartOrCountPlusOne) {
    const unsigned char start[] = {0xFF, 0xD8, 0xFF};
    const struct {
        Bytes data;
        std::int64_t from;
        std::int64_t expected;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0x00}, 0, 0},
        {{0xFF, 0xFF, 0xD8, 0xFF}, 0, 1},       // a near miss right before it
        {{0xFF, 0xD8, 0xFF, 0xD8, 0xFF}, 1, 2}, // overlapping candidates
        {{0x00, 0xFF, 0xD8, 0x00, 0xFF}, 0, 6}, // FF D8 not followed by FF
        {{0x00, 0x00, 0xFF, 0xD8}, 0, 5},       // cut by the data's end
        {{0xFF, 0xD8, 0xFF}, 1, 4},             // start past the last fit
        {{0xFF, 0xD8, 0xFF}, 4, 4},             // start at count + 1
        {{}, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            FindPattern(c.data.data(), static_cast<std::int64_t>(c.data.size()), start, 3, c.from),
            c.expected);
    }
}
