#include "engine/FindPattern.h"

#include "support/MovieBuilder.h"

#include <gtest/gtest.h>

#include <optional>

TEST(FindPattern, FirstWholeMatchFromStartOrNotFound) {
    const unsigned char start[] = {0xFF, 0xD8, 0xFF};
    const struct {
        Bytes data;
        std::int64_t from;
        std::optional<std::int64_t> expected; // nothing: not found
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0x00}, 0, 0},
        {{0xFF, 0xFF, 0xD8, 0xFF}, 0, 1},        // a near miss right before it
        {{0xFF, 0xD8, 0xFF, 0xD8, 0xFF}, 1, 2},  // overlapping candidates
        {{0x00, 0xFF, 0xD8, 0x00, 0xFF}, 0, {}}, // FF D8 not followed by FF
        {{0x00, 0x00, 0xFF, 0xD8}, 0, {}},       // cut by the data's end
        {{0xFF, 0xD8, 0xFF}, 1, {}},             // start past the last fit
        {{0xFF, 0xD8, 0xFF}, 4, {}},             // start beyond the data
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        const auto count = static_cast<std::int64_t>(c.data.size());
        EXPECT_EQ(FindPattern(c.data.data(), count, start, 3, c.from),
                  c.expected.value_or(PatternNotFound(count)));
    }
}
