#pragma once

#include "engine/MovieAtom.h"
#include "engine/WavRate.h"

#include <cstdint>
#include <string>

// The rates a user may give, for every front end: a frame rate for a repair,
// a sound rate for a repair (what the repaired movie's sound description
// holds) or for a WAV file.

// The highest frame rate a repair takes.
inline constexpr std::uint32_t kMostFps = 1000;
// The highest sound rate a repair takes.
inline constexpr std::uint32_t kMostRepairSoundRate = kMostMovieSoundRate;

// Why the rates a user typed for a repair cannot be taken, one sentence
// ending with a full stop; empty when they can. Each is 0 when not given, or
// a whole number from 1 to its bound; anything else (a fraction, NaN, too
// large) is refused.
std::string RepairRatesProblem(double fps, double soundRate);

// Why text is no frame rate a repair takes ("12.5 is not a whole number from
// 1 to 1000"); empty when it is one.
std::string FpsTextProblem(const std::string& text);
