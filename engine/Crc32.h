#pragma once

#include <cstdint>
#include <span>

// CRC-32 as ZIP files carry it (the reflected polynomial 0xEDB88320,
// inverted before and after).

// The CRC of the bytes that gave crc (0 for none) followed by bytes.
std::uint32_t Crc32(std::uint32_t crc, std::span<const unsigned char> bytes);

// The CRC of A followed by B, from A's CRC, B's CRC and B's length: so that
// parts can be summed in any order (a WAV file's sound before its header).
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);
