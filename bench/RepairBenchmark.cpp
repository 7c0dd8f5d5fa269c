// The repair (the walk, then the copy of the payload through the window's
// pieces and the new index, into an empty folder) on the camera-like movies
// and the large frames. Run with repetitions, as the other benchmarks.

#include "BenchMovie.h"
#include "engine/WriteRepairedMovie.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_Repair(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& movie = BenchMovie(kind);
    const std::string out = (fs::temp_directory_path() / "korvex-repair-bench").string();
    const RepairRates rates{.Frames = {.TimeScale = 15, .FrameDuration = 1}, .SoundRate = 8000};
    NullReporter reporter;
    for (auto _ : state) {
        EmptyFolderUntimed(state, out);
        std::optional<OpenedMovie> opened = OpenCameraMovie(movie);
        WholeFrameWalk walk;
        if (!opened ||
            WalkWholeFrames(*opened, "bench.mov", reporter, nullptr, &walk) !=
                WalkOutcome::Walked ||
            !walk.Size) {
            state.SkipWithError("the movie was not walked");
            break;
        }
        RepairedMovie repaired;
        if (WriteRepairedMovie(*opened, "bench.mov", walk, rates, out, nullptr, &repaired) !=
            RepairOutcome::Repaired) {
            state.SkipWithError("the movie was not repaired");
            break;
        }
    }
    fs::remove_all(out);
    ReportMovie(state, kind);
}

} // namespace

BENCHMARK(BM_Repair)
    ->DenseRange(0, kKindCount - 1)
    ->ArgName("movie")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
