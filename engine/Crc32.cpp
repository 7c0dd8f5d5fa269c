#include "engine/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Eight tables, so that eight bytes are folded in per step (slicing by 8):
// the walk sums every picture's CRC and should cost little beside the read.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        tables[0][n] = c;
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = tables[t - 1][n];
            tables[t][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();
static_assert(std::endian::native == std::endian::little,
              "the eight-byte step reads little-endian");

// a * b modulo the polynomial, both as reflected polynomials.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if ((a & m) != 0) {
            product ^= b;
        }
        b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x to the power 8 * bytes, modulo the polynomial: what shifting a CRC over
// that many zero bytes multiplies it by.
std::uint32_t PowerForBytes(std::uint64_t bytes) {
    std::uint32_t result = 1u << 31; // x^0
    std::uint32_t square = 1u << 23; // x^8: one byte
    for (; bytes != 0; bytes >>= 1) {
        if ((bytes & 1) != 0) {
            result = MultiplyModulo(result, square);
        }
        square = MultiplyModulo(square, square);
    }
    return result;
}

} // namespace

std::uint32_t Crc32(std::uint32_t crc, std::span<const unsigned char> bytes) {
    std::uint32_t c = ~crc;
    const unsigned char* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, at, 4);
        std::memcpy(&high, at + 4, 4);
        low ^= c; // the first byte lowest
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
            kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
            kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
            kTables[0][high >> 24];
    }
    for (; left != 0; --left, ++at) {
        c = (c >> 8) ^ kTables[0][(c ^ *at) & 0xFF];
    }
    return ~c;
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    return MultiplyModulo(PowerForBytes(lengthB), crcA) ^ crcB;
}
