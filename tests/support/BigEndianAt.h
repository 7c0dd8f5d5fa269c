#pragma once

#include "moviemaker/MovieBuilder.h"

#include <cstddef>
#include <cstdint>

// The unsigned value of count bytes (1 to 8) at offset, most significant
// first. The tests' readers keep their own rather than the engine's, which
// they check. The bytes must lie inside bytes.
std::uint64_t BigEndianAt(const Bytes& bytes, std::size_t offset, int count);
