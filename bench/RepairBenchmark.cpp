// The repair as korvex-cli --repair does it (PlanRepair: the movie's own
// index read, the walk, the read-back of the repaired movie; then the copy
// through the window's pieces and the new index, into an empty folder) on
// the camera-like movies and the large frames; then the whole-frame search on
// 8 MiB of bytes crafted as one long chain of segments with a start marker in
// each (FF E0 00 05 FF D8 FF over and over), against the repair of a movie
// of frames of the same size that lost its index and that of a healthy one,
// and how long a stop raised in the middle of such a search takes to end it.
// Run with repetitions, as the other benchmarks.

#include "BenchMovie.h"
#include "JpegLikeFrame.h"
#include "engine/WriteRepairedMovie.h"
#include "jobs/PlanRepair.h"
#include "moviemaker/MovieBuilder.h"
#include "moviemaker/TestMovie.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const RateRequest kRates{15, 8000, {}};

// Plans and writes the repair of movie into out; false when it was not
// repaired.
bool Repair(const std::string& movie, const std::string& out) {
    NullReporter reporter;
    RepairPlan plan = PlanRepair(movie, kRates, reporter, nullptr);
    if (plan.Step != RepairStep::Ready) {
        return false;
    }
    RepairedMovie repaired;
    const bool written = WriteRepairedMovie(*plan.Movie, "bench.mov", plan.Pieces, out, nullptr,
                                            &repaired) == RepairOutcome::Repaired;
    plan.Movie->Close();
    return written;
}

void BM_Repair(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& movie = BenchMovie(kind);
    const std::string out = (fs::temp_directory_path() / "korvex-repair-bench").string();
    for (auto _ : state) {
        EmptyFolderUntimed(state, out);
        if (!Repair(movie, out)) {
            state.SkipWithError("the movie was not repaired");
            break;
        }
    }
    fs::remove_all(out);
    ReportMovie(state, kind);
}

constexpr std::size_t kEightMegabytes = std::size_t{8} << 20;

// A movie in the camera's layout without an index whose payload is size
// bytes crafted as one chain of segments, a start marker in each.
Bytes CraftedMovie(std::size_t size) {
    static const unsigned char kPattern[] = {0xFF, 0xE0, 0x00, 0x05, 0xFF, 0xD8, 0xFF};
    MovieBuilder movie;
    for (std::size_t i = 0; i < size; ++i) {
        movie.payload.push_back(kPattern[i % sizeof kPattern]);
    }
    return movie.Build();
}

// A movie of JPEG-like frames and sound without an index, its payload size
// bytes or a frame more.
Bytes FramesMovie(std::size_t size) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameSize(23'000, 53'000);
    MovieBuilder movie;
    while (movie.payload.size() < size) {
        AppendJpegLikeFrame(movie.payload, random, frameSize(random));
        movie.payload.insert(movie.payload.end(), 533, 0x80);
    }
    return movie.Build();
}

// A healthy movie of libjpeg frames with its index, its file size bytes or a
// frame more: the repair reads it whole and leaves it as it is.
Bytes HealthyMovie(std::size_t size) {
    TestMovieOptions options;
    options.Picture = {640, 480, 85, 8};
    options.Frames = 10;
    const std::size_t ten = BuildTestMovie(options).File.size();
    options.Frames = static_cast<int>(size * 10 / ten + 1);
    return BuildTestMovie(options).File;
}

// Arg 0: the crafted bytes (refused: no whole frame); arg 1: a movie of
// frames of the same size without its index (repaired and written); arg 2: a
// healthy movie of that size (nothing to repair).
void BM_RepairEightMebibytes(benchmark::State& state) {
    const std::int64_t kind = state.range(0);
    const TempFolder folder;
    const std::string movie = folder / "movie.mov";
    WriteFile(movie, kind == 0   ? CraftedMovie(kEightMegabytes)
                     : kind == 1 ? FramesMovie(kEightMegabytes)
                                 : HealthyMovie(kEightMegabytes));
    const std::string out = folder / "out";
    const RepairStep expected[] = {RepairStep::Refused, RepairStep::Ready,
                                   RepairStep::NothingToRepair};
    for (auto _ : state) {
        EmptyFolderUntimed(state, out);
        if (kind == 1) {
            if (!Repair(movie, out)) {
                state.SkipWithError("the movie was not repaired");
                break;
            }
            continue;
        }
        NullReporter reporter;
        if (PlanRepair(movie, kRates, reporter, nullptr).Step != expected[kind]) {
            state.SkipWithError("the movie's repair did not end as expected");
            break;
        }
    }
    const char* const labels[] = {"crafted chain", "frames, index lost", "healthy"};
    state.SetLabel(labels[kind]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(movie)));
}

// The time from a stop raised 5 ms into the search of 64 MiB of crafted
// bytes to the plan's end (manual time: only that is timed).
void BM_StopInsideTheSearch(benchmark::State& state) {
    const TempFolder folder;
    const std::string movie = folder / "movie.mov";
    WriteFile(movie, CraftedMovie(kEightMegabytes * 8));
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::chrono::steady_clock::time_point raised;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            raised = std::chrono::steady_clock::now();
            stop = true;
        });
        NullReporter reporter;
        const RepairStep step = PlanRepair(movie, kRates, reporter, &stop).Step;
        const auto ended = std::chrono::steady_clock::now();
        stopper.join();
        if (step != RepairStep::Stopped) {
            state.SkipWithError("the search ended before the stop");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ended - raised).count());
    }
}

} // namespace

BENCHMARK(BM_Repair)
    ->DenseRange(0, kKindCount - 1)
    ->ArgName("movie")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairEightMebibytes)
    ->DenseRange(0, 2)
    ->ArgName("movie")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopInsideTheSearch)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
