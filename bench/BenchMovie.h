#pragma once

#include "engine/JobReporter.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

// Camera-like movies for the benchmarks: JPEG-like frames whose bytes stuff
// every FF with 00, each followed by 533 bytes of sound (8 kHz at 15 frames
// a second).
struct MovieKind {
    const char* name;
    int frames;
    int smallest; // bytes of a frame, drawn evenly between these
    int largest;
};

inline constexpr MovieKind kKinds[] = {
    {"300 frames", 300, 23'000, 53'000},
    {"1800 frames", 1800, 23'000, 53'000},
    {"5000 frames", 5000, 23'000, 53'000},
    {"150 large frames", 150, 500'000, 900'000},
};
inline constexpr int kKindCount = static_cast<int>(std::size(kKinds));

// The movie file of kKinds[kind], made in a temporary folder when first
// asked for and kept while the process runs.
const std::string& BenchMovie(int kind);

// Empties folder (making it when missing) with the timer paused, so that
// every timed run writes into an empty folder and the removal is not timed.
void EmptyFolderUntimed(benchmark::State& state, const std::string& folder);

// Names the movie of kKinds[kind] in the results and counts its bytes once
// a run.
void ReportMovie(benchmark::State& state, int kind);

// A reporter for jobs whose progress nobody reads.
class NullReporter final : public JobReporter {
  public:
    void ReportPass(int, const std::string&) override {}
};
