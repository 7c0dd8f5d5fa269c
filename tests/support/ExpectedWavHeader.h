#pragma once

#include "moviemaker/MovieBuilder.h"

#include <cstdint>

// The 44-byte header of an 8-bit unsigned mono PCM WAV file at rate samples a
// second in front of data bytes of samples (a pad byte behind an odd count),
// built field by field apart from the engine's own.
Bytes ExpectedWavHeader(std::uint32_t rate, std::uint32_t data);
