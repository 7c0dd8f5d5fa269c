#pragma once

#include <cstdint>
#include <vector>

// The largest value a 32-bit field of a movie holds.
inline constexpr std::uint64_t kMost32 = 0xFFFFFFFF;

// The unsigned value of count bytes (1 to 4), most significant byte first.
std::uint32_t BigEndianValue(const unsigned char* bytes, int count);

// Writes the low count bytes (1 to 8) of value at at, most significant first.
void PutBigEndian(unsigned char* at, std::uint64_t value, int count);

// Appends the low count bytes (1 to 8) of value to out, most significant
// first.
void AppendBigEndian(std::vector<unsigned char>& out, std::uint64_t value, int count);
