#pragma once

#include <cstdint>

// The unsigned value of count bytes (1 to 4), most significant byte first.
std::uint32_t BigEndianValue(const unsigned char* bytes, int count);
