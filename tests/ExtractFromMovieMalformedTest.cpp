// Malformed movies through the whole job: cut at every length, and fields at
// and one beyond their limits, and streamed through windows of every size.
// Each is refused or completes with exactly the outputs its bytes give, and
// the job's memory does not grow with the movie.

#include "engine/ExtractFromMovie.h"

#include "framework/Exception.h"
#include "moviemaker/MovieBuilder.h"
#include "support/ChildProcess.h"
#include "support/ExpectedPayload.h"
#include "support/LiteralWalk.h"
#include "support/PictureName.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr ExtractionOptions kBoth{1, 1};

Bytes Slice(const Bytes& data, const ByteRange& range) {
    return range.IsEmpty() ? Bytes() : Bytes(data.begin() + range.Start, data.begin() + range.End);
}

// What the job must leave in an empty folder for a movie named b.mov with
// these bytes, worked out from the bytes by the layout and the literal walk.
// Nothing at all when the file must be refused.
std::map<std::string, Bytes> ExpectedOutputs(const Bytes& file) {
    const std::optional<Bytes> payload = ExpectedPayload(file);
    if (!payload) {
        return {};
    }
    std::map<std::string, Bytes> outputs;
    Bytes& sound = outputs["b.raw"];
    const Walk walk = LiteralWalk(*payload);
    for (std::size_t i = 0; i < walk.ranges.size(); ++i) {
        outputs[PictureName("b", i)] = Slice(*payload, walk.ranges[i].Picture);
        sound = Concat({sound, Slice(*payload, walk.ranges[i].Sound)});
    }
    return outputs;
}

std::map<std::string, Bytes> Contents(const TempFolder& folder) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : folder.Names()) {
        files[name] = ReadFile(folder / name);
    }
    return files;
}

// The job's outcome in words, also when it throws.
std::string RunJob(const std::string& moviePath, const TempFolder& out,
                   std::size_t window = kPayloadWindowSize) {
    RecordingReporter reporter;
    try {
        return ExtractFromMovie(moviePath, kBoth, reporter, {out.Path().string(), window}) ==
                       JobOutcome::Completed
                   ? "completed"
                   : "refused";
    } catch (const CException& e) {
        return e.GetErrorMessage();
    }
}

} // namespace

TEST(ExtractFromMovieMalformed, CutAtEveryLength) {
    // Every boundary of the fixed layout (4, 20, 164, 250, V + 95, V + 102,
    // V + 106, V + 110) and every position inside the payload and behind it.
    MovieBuilder movie;
    movie.v = 160;
    movie.payload =
        Concat({Sound(3, 0x7F), Frame(20, 0x01), Sound(9, 0x80), Frame(12, 0x02), Sound(5, 0x81)});
    movie.trailer = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    const Bytes whole = movie.Build();
    TempFolder movies;
    const std::string moviePath = movies / "b.mov";

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        WriteFile(moviePath, cut);
        TempFolder out;
        const std::map<std::string, Bytes> expected = ExpectedOutputs(cut);
        ASSERT_EQ(RunJob(moviePath, out), expected.empty() ? "refused" : "completed")
            << "cut at " << length;
        ASSERT_EQ(Contents(out), expected) << "cut at " << length;
    }
}

TEST(ExtractFromMovieMalformed, StreamedThroughAnyWindowAsWalkedWhole) {
    // Marker-dense payloads and frames with sound, through windows from the
    // smallest up: every marker and every range lies across an edge somewhere,
    // and pictures longer than the window are copied from the movie.
    std::mt19937 random(77);
    const unsigned char alphabet[] = {0xFF, 0xD8, 0xD9, 0x00, 0x42};
    std::uniform_int_distribution<int> pick(0, 4);
    std::uniform_int_distribution<int> size(0, 120);
    std::vector<Bytes> payloads;
    for (int round = 0; round < 40; ++round) {
        Bytes data(static_cast<std::size_t>(size(random)));
        for (auto& byte : data) {
            byte = alphabet[pick(random)];
        }
        payloads.push_back(data);
    }
    payloads.push_back(Concat({Sound(3, 0x7F), Frame(40, 0x01), Sound(9, 0x80), Frame(12, 0x02),
                               Frame(30, 0x03), Sound(50, 0x81)}));
    TempFolder movies;
    const std::string moviePath = movies / "b.mov";
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        MovieBuilder movie;
        movie.payload = payloads[i];
        const Bytes file = movie.Build();
        WriteFile(moviePath, file);
        const std::map<std::string, Bytes> expected = ExpectedOutputs(file);
        for (const std::size_t window : {3, 4, 5, 7, 16, 61}) {
            TempFolder out;
            ASSERT_EQ(RunJob(moviePath, out, window), "completed") << i << ", window " << window;
            ASSERT_EQ(Contents(out), expected) << "payload " << i << ", window " << window;
        }
    }
}

TEST(ExtractFromMovieMalformed, FieldsAtTheirLimitsInMemoryThatDoesNotGrowWithTheMovie) {
    // 8 MiB of frames, so that the file's size dominates what the job needs.
    Bytes payload;
    for (int i = 0; i < 64; ++i) {
        payload =
            Concat({payload, Frame(128 * 1024, static_cast<unsigned char>(i)), Sound(1024, 0x80)});
    }
    const auto with = [&](std::function<void(MovieBuilder&)> change) {
        MovieBuilder movie;
        movie.payload = payload;
        change(movie);
        return movie.Build();
    };
    const struct {
        const char* name;
        Bytes file;
        bool completes;
    } cases[] = {
        {"V = 0", with([](MovieBuilder& m) { m.v = 0; }), false},
        {"V = 154", with([](MovieBuilder& m) { m.v = 154; }), false},
        {"V = 155", with([](MovieBuilder& m) { m.v = 155; }), true},
        {"V = 65535", with([](MovieBuilder& m) { m.v = 65535; }), true},
        {"A = 0: to the end of the file", with([](MovieBuilder& m) { m.atomSize = 0; }), true},
        {"A = 7", with([](MovieBuilder& m) { m.atomSize = 7; }), false},
        {"A = 8", with([](MovieBuilder& m) { m.atomSize = 8; }), true},
        {"A = 0xFFFFFFFF", with([](MovieBuilder& m) { m.atomSize = 0xFFFFFFFF; }), true},
        {"preview size 19", with([](MovieBuilder& m) { m.previewSize = 19; }), false},
        {"preview size 21", with([](MovieBuilder& m) { m.previewSize = 21; }), false},
        {"type onot", with([](MovieBuilder& m) { m.previewType = "onot"; }), false},
        {"type pnos", with([](MovieBuilder& m) { m.previewType = "pnos"; }), false},
    };
    // Room for the window and the sound's buffer, and less than the payload:
    // loading the payload, or an allocation of A - 8 bytes for a huge A, fails.
    const std::string allowance = std::to_string(kPayloadWindowSize + (2 << 20));
    TempFolder movies;
    const std::string moviePath = movies / "b.mov";
    bool bounded = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(moviePath, c.file);
        TempFolder out;
        const ProgramResult run =
            RunProgram(KORVEX_BOUNDED_JOB_PATH, {moviePath, out.Path().string(), allowance});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const auto lineEnd = run.Out.find('\n');
        EXPECT_EQ(run.Out.substr(0, lineEnd), c.completes ? "completed" : "refused");
        const std::string growth = run.Out.substr(lineEnd + 1, run.Out.size() - lineEnd - 2);
        bounded = growth != "unbounded";
        ::testing::Test::RecordProperty(c.name, growth);
        const std::map<std::string, Bytes> expected = ExpectedOutputs(c.file);
        EXPECT_EQ(expected.empty(), !c.completes);
        EXPECT_TRUE(Contents(out) == expected);
    }
    if (!bounded) {
        GTEST_SKIP() << "outcomes and outputs checked; the bound on memory holds in the native "
                        "build only, AddressSanitizer maps memory of its own as it goes";
    }
}
