/*
 * Generates benchmark movies on first use and reports their size to the benchmark library.
 * BenchMovie wraps Payload's bytes with MovieBuilder, writes the file and hands out the stored
 * path on later calls. ReportMovie goes through the same lookup, so it measures the file the
 * benchmark read.
 */
#include "BenchMovie.h"

#include "JpegLikeFrame.h"
#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>

namespace {

Bytes Payload(const MovieKind& kind) {
    // The fixed seed repeats the same sequence on each call, so runs can be compared.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameSize(kind.smallest, kind.largest);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out;
    for (int frame = 0; frame < kind.frames; ++frame) {
        AppendJpegLikeFrame(out, random, frameSize(random));
        for (int i = 0; i < 533; ++i) {
            // Values run from 96 to 159, so the sound never holds an FF that could pass for a
            // marker.
            out.push_back(static_cast<unsigned char>(96 + byte(random) % 64));
        }
    }
    return out;
}

} // namespace

const std::string& BenchMovie(int kind) {
    static TempFolder folder;
    static std::map<int, std::string> made;
    if (const auto found = made.find(kind); found != made.end()) {
        return found->second;
    }
    MovieBuilder movie;
    movie.payload = Payload(kKinds[kind]);
    const std::string path = folder / ("movie" + std::to_string(kind) + ".mov");
    WriteFile(path, movie.Build());
    // A map never moves its elements, so references handed out earlier stay valid as kinds are
    // added.
    return made.emplace(kind, path).first->second;
}

void EmptyFolderUntimed(benchmark::State& state, const std::string& folder) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    state.ResumeTiming();
}

void ReportMovie(benchmark::State& state, int kind) {
    state.SetLabel(kKinds[kind].name);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) *
        static_cast<std::int64_t>(std::filesystem::file_size(BenchMovie(kind))));
}
