#pragma once

#include "engine/AtomWriter.h"

#include <cstdint>
#include <vector>

// The fields and sums the MP4 movie box's writers share.

// value held at the highest a 32-bit field takes.
std::uint32_t Held32(std::uint64_t value);

// value units of which from make a second, in units of which to make one,
// rounded to the nearest; without overflow for any from and to of 32 bits.
// 0 when from is 0.
std::uint64_t Rescaled(std::uint64_t value, std::uint32_t from, std::uint32_t to);

// The sum of values, without overflow.
std::uint64_t Sum(const std::vector<std::uint32_t>& values);

// A full box's version and flags (the low 24 bits of flags).
void FullHeader(AtomWriter& w, std::uint8_t version, std::uint32_t flags);

// The start of every sample entry, after its size and format: the data
// reference is the file's first.
void SampleEntryStart(AtomWriter& w);

// The start of every audio sample entry, after its size and format: 16-bit
// samples of channels at rate, or rate 0 where it is past 16 bits (the
// codec's own configuration tells it then).
void AudioEntryStart(AtomWriter& w, std::uint16_t channels, std::uint32_t rate);
