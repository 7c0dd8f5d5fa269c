/*
 * Holds BigEndianValue to reading one, two or four bytes as an unsigned number, first byte
 * highest, so that 80 00 00 00 gives 2147483648 and not a negative number.
 */
#include "engine/BigEndianValue.h"

#include <gtest/gtest.h>

TEST(BigEndianValue, TakesBytesAsUnsignedMostSignificantFirst) {
    const struct {
        std::vector<unsigned char> bytes;
        std::uint32_t expected;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x14}, 20},
        {{0xFF, 0xFF}, 65535},
        {{0x80, 0x00, 0x00, 0x00}, 2147483648u},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u},
        {{0x12, 0x34}, 0x1234},
        {{0xAB}, 0xAB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BigEndianValue(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected);
    }
}
