#include "engine/Crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The CRC bit by bit, as the polynomial defines it: the reference the
// eight-byte step must match.
std::uint32_t BitwiseCrc(const std::vector<unsigned char>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

std::vector<unsigned char> RandomBytes(std::mt19937& random, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

std::vector<unsigned char> Joined(std::vector<unsigned char> a,
                                  const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Crc32, GivesTheKnownValues) {
    const struct {
        std::string text;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u}, // the check value of CRC-32/ISO-HDLC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(Crc32(0, bytes), c.crc) << c.text;
    }
}

// Every length from 0 to 100 and every start within eight bytes, so that
// the eight-byte steps meet every tail and alignment, and a few longer runs.
TEST(Crc32, MatchesTheBitwiseCrcInOnePartOrTwo) {
    std::mt19937 random(20240517);
    const std::vector<unsigned char> pool = RandomBytes(random, 5000);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; length <= 100; ++length) {
            const std::vector<unsigned char> bytes(pool.begin() + start,
                                                   pool.begin() + start + length);
            ASSERT_EQ(Crc32(0, {pool.data() + start, length}), BitwiseCrc(bytes))
                << start << " " << length;
        }
    }
    for (const std::size_t split : {0u, 1u, 7u, 8u, 9u, 2500u, 4999u, 5000u}) {
        const std::uint32_t first = Crc32(0, {pool.data(), split});
        EXPECT_EQ(Crc32(first, {pool.data() + split, pool.size() - split}), BitwiseCrc(pool))
            << split;
    }
}

TEST(Crc32, CombinesAsTheJoinedBytesGive) {
    std::mt19937 random(1980);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    for (int round = 0; round < 200; ++round) {
        // Lengths of 0 come up on their own only rarely.
        const std::size_t lengthA = round % 10 == 0 ? 0 : length(random);
        const std::size_t lengthB = round % 10 == 1 ? 0 : length(random);
        const std::vector<unsigned char> a = RandomBytes(random, lengthA);
        const std::vector<unsigned char> b = RandomBytes(random, lengthB);
        ASSERT_EQ(Crc32Combine(Crc32(0, a), Crc32(0, b), b.size()), Crc32(0, Joined(a, b)))
            << lengthA << " " << lengthB;
    }
}

// Lengths past 4 GiB cannot be summed here byte by byte; joining three parts
// in either order must still agree, which a length cut to 32 bits breaks.
TEST(Crc32, CombinesPartsPastFourGiB) {
    const std::uint32_t a = 0x12345678u;
    const std::uint32_t b = 0x9ABCDEF0u;
    const std::uint32_t c = 0x0F1E2D3Cu;
    for (const std::uint64_t lengthB : {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1,
                                        std::uint64_t{5} << 30, std::uint64_t{1} << 40}) {
        const std::uint64_t lengthC = 3;
        EXPECT_EQ(Crc32Combine(Crc32Combine(a, b, lengthB), c, lengthC),
                  Crc32Combine(a, Crc32Combine(b, c, lengthC), lengthB + lengthC))
            << lengthB;
    }
}

} // namespace
