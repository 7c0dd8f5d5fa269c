// The whole job (pictures and sound into an empty folder) on camera-like
// movies of 300, 1800 and 5000 frames of 23 to 53 KB and on one of large
// frames (500 to 900 KB, above half of most windows: they take the copy
// path), for payload windows of 64 KiB to 4 MiB, and on the camera-like
// movies for sound buffers of 16 KiB to 1 MiB: the sweeps that chose
// kPayloadWindowSize and kAppendBufferSize, each run with the other at its
// default. Run with --benchmark_enable_random_interleaving=true and
// repetitions, so that the machine's slow moments fall on every size.

#include "BenchMovie.h"
#include "engine/ExtractFromMovie.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_Extract(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& movie = BenchMovie(kind);
    const std::string out = (fs::temp_directory_path() / "korvex-extract-bench").string();
    JobSettings settings;
    settings.OutputFolder = out;
    settings.WindowSize = static_cast<std::size_t>(state.range(1)) << 10;
    settings.SoundBufferSize = static_cast<std::size_t>(state.range(2)) << 10;
    const ExtractionOptions both{.GetPictures = 1, .GetSound = 1};
    NullReporter reporter;
    for (auto _ : state) {
        EmptyFolderUntimed(state, out);
        benchmark::DoNotOptimize(ExtractFromMovie(movie, both, reporter, settings));
    }
    fs::remove_all(out);
    ReportMovie(state, kind);
}

constexpr int kDefaultWindowKiB = static_cast<int>(kPayloadWindowSize >> 10);
constexpr int kDefaultSoundKiB = static_cast<int>(kAppendBufferSize >> 10);

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (const int kib : {64, 128, 256, 512, 1024, 2048, 4096}) {
            benchmark->Args({kind, kib, kDefaultSoundKiB});
        }
        if (kKinds[kind].largest > 100'000) {
            continue; // the large frames' sound is a few bytes a frame
        }
        for (const int kib : {16, 64, 256, 1024}) {
            if (kib != kDefaultSoundKiB) {
                benchmark->Args({kind, kDefaultWindowKiB, kib});
            }
        }
    }
}

} // namespace

BENCHMARK(BM_Extract)
    ->Apply(Sizes)
    ->ArgNames({"movie", "window_KiB", "sound_KiB"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
