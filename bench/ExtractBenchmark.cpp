// The whole job (pictures and sound into an empty folder) on camera-like
// movies of 300, 1800 and 5000 frames of 23 to 53 KB and on one of large
// frames (500 to 900 KB, above half of most windows: they take the copy
// path), for payload windows of 64 KiB to 4 MiB, and on the camera-like
// movies for sound buffers of 16 KiB to 1 MiB: the sweeps that chose
// kPayloadWindowSize and kAppendBufferSize, each run with the other at its
// default. Run with --benchmark_enable_random_interleaving=true and
// repetitions, so that the machine's slow moments fall on every size.

#include "engine/ExtractFromMovie.h"
#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;

struct MovieKind {
    const char* name;
    int frames;
    int smallest;
    int largest;
};

constexpr MovieKind kKinds[] = {
    {"300 frames", 300, 23'000, 53'000},
    {"1800 frames", 1800, 23'000, 53'000},
    {"5000 frames", 5000, 23'000, 53'000},
    {"150 large frames", 150, 500'000, 900'000},
};

// JPEG-like frames whose bytes stuff every FF with 00, each followed by 533
// bytes of sound (8 kHz at 15 frames a second).
Bytes Payload(const MovieKind& kind) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameSize(kind.smallest, kind.largest);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out;
    for (int frame = 0; frame < kind.frames; ++frame) {
        out.insert(out.end(), {0xFF, 0xD8, 0xFF, 0xE0});
        const int size = frameSize(random);
        for (int i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(byte(random));
            out.push_back(b);
            if (b == 0xFF) {
                out.push_back(0x00);
            }
        }
        out.insert(out.end(), {0xFF, 0xD9});
        for (int i = 0; i < 533; ++i) {
            out.push_back(static_cast<unsigned char>(96 + byte(random) % 64));
        }
    }
    return out;
}

// One movie file of each kind, made when first asked for.
const std::string& MovieOf(int kind) {
    static TempFolder folder;
    static std::map<int, std::string> made;
    if (const auto found = made.find(kind); found != made.end()) {
        return found->second;
    }
    MovieBuilder movie;
    movie.payload = Payload(kKinds[kind]);
    const std::string path = folder / ("movie" + std::to_string(kind) + ".mov");
    WriteFile(path, movie.Build());
    return made.emplace(kind, path).first->second;
}

class NullReporter final : public JobReporter {
  public:
    void ReportPass(int, const std::string&) override {}
};

void BM_Extract(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& movie = MovieOf(kind);
    const fs::path out = fs::temp_directory_path() / "korvex-extract-bench";
    JobSettings settings;
    settings.OutputFolder = out.string();
    settings.WindowSize = static_cast<std::size_t>(state.range(1)) << 10;
    settings.SoundBufferSize = static_cast<std::size_t>(state.range(2)) << 10;
    const ExtractionOptions both{.GetPictures = 1, .GetSound = 1};
    NullReporter reporter;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directory(out);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExtractFromMovie(movie, both, reporter, settings));
    }
    fs::remove_all(out);
    state.SetLabel(kKinds[kind].name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(movie)));
}

constexpr int kDefaultWindowKiB = static_cast<int>(kPayloadWindowSize >> 10);
constexpr int kDefaultSoundKiB = static_cast<int>(kAppendBufferSize >> 10);

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int kind = 0; kind < static_cast<int>(std::size(kKinds)); ++kind) {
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
