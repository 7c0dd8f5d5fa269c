// The splitter's walk, streamed from a file in the page cache through the
// job's window, beside the floor of one memchr pass over the same bytes in
// memory, and the payload that a literal search would walk in quadratic time.

#include "JpegLikeFrame.h"
#include "engine/FrameSplitter.h"
#include "framework/File.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// About 100 MB of camera-like payload: JPEG frames of 20 to 60 KB whose
// entropy-coded bytes stuff every FF with 00, as real JPEG data does, each
// followed by 533 bytes of 8-bit sound (8 kHz at 15 frames a second).
const Bytes& RealisticPayload() {
    static const Bytes payload = [] {
        constexpr std::size_t kTarget = 100u << 20;
        std::mt19937 random(42);
        std::uniform_int_distribution<int> frameSize(20'000, 60'000);
        std::normal_distribution<double> wave(128.0, 20.0);
        Bytes out;
        out.reserve(kTarget + 70'000);
        while (out.size() < kTarget) {
            AppendJpegLikeFrame(out, random, frameSize(random));
            for (int i = 0; i < 533; ++i) {
                out.push_back(static_cast<unsigned char>(std::clamp(wave(random), 0.0, 254.0)));
            }
        }
        return out;
    }();
    return payload;
}

// FF D8 FF a million times, then one FF D9.
const Bytes& AdversarialPayload() {
    static const Bytes payload = [] {
        Bytes out;
        for (int i = 0; i < 1'000'000; ++i) {
            out.insert(out.end(), {0xFF, 0xD8, 0xFF});
        }
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }();
    return payload;
}

// The payload as a file, so that the walk reads it as the job does.
class PayloadFile {
  public:
    explicit PayloadFile(const Bytes& payload)
        : m_path(std::filesystem::temp_directory_path() / "korvex-walk-bench.bin") {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(payload.data()),
                   static_cast<std::streamsize>(payload.size()));
    }
    ~PayloadFile() { std::filesystem::remove(m_path); }
    PayloadFile(const PayloadFile&) = delete;
    PayloadFile& operator=(const PayloadFile&) = delete;
    std::string Path() const { return m_path.string(); }

  private:
    std::filesystem::path m_path;
};

void Walk(benchmark::State& state, const Bytes& payload) {
    const PayloadFile file(payload);
    DataArea area;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(payload.size());
    for (auto _ : state) {
        CFile movie(file.Path(), CFile::modeRead);
        PayloadWindow window(movie, area);
        FrameSplitter splitter(window);
        std::int64_t passes = 0;
        while (splitter.HasMore()) {
            benchmark::DoNotOptimize(splitter.ProgressPercent());
            if (!splitter.NextPass()) {
                break;
            }
            ++passes;
        }
        benchmark::DoNotOptimize(passes);
        state.counters["passes"] = static_cast<double>(passes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_WalkRealistic(benchmark::State& state) {
    Walk(state, RealisticPayload());
}

void BM_MemchrFloor(benchmark::State& state) {
    const Bytes& payload = RealisticPayload();
    for (auto _ : state) {
        std::size_t hits = 0;
        const unsigned char* at = payload.data();
        const unsigned char* const end = payload.data() + payload.size();
        while (const void* hit = std::memchr(at, 0xFF, static_cast<std::size_t>(end - at))) {
            ++hits;
            at = static_cast<const unsigned char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void BM_WalkAdversarial(benchmark::State& state) {
    Walk(state, AdversarialPayload());
}

} // namespace

BENCHMARK(BM_WalkRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAdversarial)->Unit(benchmark::kMillisecond);
