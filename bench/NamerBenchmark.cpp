// Naming the pictures of a movie of n frames, with the folder watch and
// without it (the namer asks about each name once either way; the watch
// only makes it forget when a name is freed). Each iteration names into an
// empty folder.

#include "engine/OutputNamer.h"
#include "framework/FolderWatch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void NameFrames(benchmark::State& state, bool watched) {
    if (watched) {
        ::unsetenv("KORVEX_FOLDER_WATCH");
    } else {
        ::setenv("KORVEX_FOLDER_WATCH", "off", 1);
    }
    const auto frames = state.range(0);
    const fs::path folder = fs::temp_directory_path() / "korvex-namer-bench";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directory(folder);
        state.ResumeTiming();
        OutputNamer namer(folder.string(), "P1010001", ".jpg");
        FolderWatch watch(folder.string());
        for (std::int64_t i = 0; i < frames; ++i) {
            TellOfFreedNames(namer, watch);
            auto created = namer.CreateNext(CFile::Hold::Briefly);
            benchmark::DoNotOptimize(created);
        }
    }
    fs::remove_all(folder);
    ::unsetenv("KORVEX_FOLDER_WATCH");
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_NameWatched(benchmark::State& state) {
    NameFrames(state, true);
}

void BM_NameUnwatched(benchmark::State& state) {
    NameFrames(state, false);
}

} // namespace

BENCHMARK(BM_NameWatched)->Arg(300)->Arg(1800)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameUnwatched)->Arg(300)->Arg(1800)->Arg(5000)->Unit(benchmark::kMillisecond);
