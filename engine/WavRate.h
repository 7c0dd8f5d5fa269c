#pragma once

#include "engine/ReadMovieDescription.h"

#include <cstdint>
#include <string>

// The highest rate korvex-cli writes into a WAV header, from --rate or from a
// movie's description: far above any camera's, low enough to catch a typo.
inline constexpr std::uint32_t kMostWavRate = 1000000;

// The rate a movie's WAV file is written at, or why none can be had.
struct WavRate {
    std::uint32_t Rate = 0; // samples a second; 0: none, write the sound raw
    std::string Problem;    // Rate 0 only: why, one clause without a full stop
};

// The rate for a movie's WAV file: givenRate (--rate) when not 0, whatever
// the description says; else the rate of the description's sound when that
// is 8-bit unsigned ("raw ") mono, rounded to whole samples a second, from 1
// to 65536. Otherwise no rate, and Problem names the movie's sound
// description as the reason: none readable, another format, more channels,
// other bits, a version whose rate lies elsewhere, or an unusable rate.
WavRate ChooseWavRate(std::uint32_t givenRate, const MovieDescription& description);
