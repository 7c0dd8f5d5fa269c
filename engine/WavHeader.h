#pragma once

#include <array>
#include <cstdint>

// The 44-byte header of a RIFF WAVE file of 8-bit unsigned mono PCM at rate
// samples a second, in front of dataBytes bytes of samples. The RIFF size
// counts the pad byte that follows an odd count, unless padded is false (a
// file that could not get it), so that it always says what the file holds.
// RIFF sizes are 32-bit: a larger size is written as the largest that fits.
constexpr std::size_t kWavHeaderSize = 44;
std::array<unsigned char, kWavHeaderSize> WavHeader(std::uint32_t rate, std::uint64_t dataBytes,
                                                    bool padded = true);
