#include "engine/RepairMovie.h"

#include "engine/QuickTimeWriter.h"
#include "framework/File.h"
#include "moviemaker/MovieBuilder.h"
#include "support/BigEndianAt.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// A small whole JPEG image whose frame header gives 64 x 48: start, frame
// header, scan header, scan data without markers, end.
Bytes Picture(unsigned char filler) {
    return Concat({{0xFF, 0xD8},                                        // start of image
                   {0xFF, 0xC0, 0, 11, 8, 0, 48, 0, 64, 1, 1, 0x11, 0}, // SOF0: 64 x 48
                   {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0},             // SOS: one component
                   Bytes(20, filler),
                   {0xFF, 0xD9}});
}
constexpr std::int64_t kPicture = 47;

// Walks the movie at path for its repair; the movie stays open in *opened.
WalkOutcome Walk(const std::string& path, const std::atomic<bool>* stop, MovieWalk* walk,
                 std::optional<OpenedMovie>* opened) {
    *opened = OpenCameraMovie(path);
    RecordingReporter reporter;
    const WalkOutcome outcome = WalkForRepair(**opened, "m.mov", reporter, stop, walk);
    EXPECT_FALSE(reporter.reports.empty());
    return outcome;
}

std::size_t Find(const Bytes& bytes, const std::string& text) {
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) - bytes.begin());
}

const RepairRates kRates{{15, 1}, 8000};

} // namespace

// A range is a frame only when it is a whole JPEG image; everything else
// between the frames is sound, also where it looks like a start.
TEST(RepairMovie, TheWalkTakesWholeImagesAsFramesAndLeavesTheRestInTheSound) {
    const TempFolder folder;
    const Bytes first = Picture(0x01);
    const Bytes second = Picture(0x02);
    const Bytes sound = Sound(9, 0x80);
    const std::int64_t p = kPicture;
    // Sound near full scale: a start, and a start with one well-formed
    // segment, neither followed by a frame header and a scan.
    const Bytes loud = {0x80, 0xFF, 0xD8, 0xFF, 0xFF, 0x7F, 0xFF, 0xD8,
                        0xFF, 0xE0, 0,    4,    1,    2,    0x80};
    const auto loudSize = static_cast<std::int64_t>(loud.size());
    // A whole image with an APP segment holding a thumbnail's markers, a
    // stuffed FF and a restart marker in its scan.
    const Bytes rich = Concat({{0xFF, 0xD8, 0xFF, 0xE1, 0, 8, 0xFF, 0xD8, 0xFF, 0xD9, 0, 0},
                               {0xFF, 0xC0, 0, 11, 8, 0, 48, 0, 64, 1, 1, 0x11, 0},
                               {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0},
                               {1, 0xFF, 0x00, 2, 0xFF, 0xD0, 3, 0xFF, 0xD9}});
    const auto richSize = static_cast<std::int64_t>(rich.size());
    // A start, a frame header and an end, with no scan between.
    const Bytes noScan = {0xFF, 0xD8, 0xFF, 0xC0, 0,    11, 8,    0,   48,
                          0,    64,   1,    1,    0x11, 0,  0xFF, 0xD9};
    const auto noScanSize = static_cast<std::int64_t>(noScan.size());
    const struct {
        const char* name;
        Bytes payload;
        std::vector<ByteRange> frames;
        std::vector<ByteRange> sound;
    } cases[] = {
        {"frame, sound, frame, sound",
         Concat({first, sound, second, sound}),
         {{0, p}, {p + 9, 2 * p + 9}},
         {{p, p + 9}, {2 * p + 9, 2 * p + 18}}},
        {"three bytes in front",
         Concat({Bytes{1, 2, 3}, first, sound, second}),
         {{3, p + 3}, {p + 12, 2 * p + 12}},
         {{0, 3}, {p + 3, p + 12}}},
        {"the last frame cut off, and what follows it",
         Concat({first, sound, Bytes(second.begin(), second.end() - 5)}),
         {{0, p}},
         {{p, p + 9}}},
        {"two frames with nothing between", Concat({first, second}), {{0, p}, {p, 2 * p}}, {}},
        {"sound that holds starts",
         Concat({first, loud, second, loud}),
         {{0, p}, {p + loudSize, 2 * p + loudSize}},
         {{p, p + loudSize}, {2 * p + loudSize, 2 * p + 2 * loudSize}}},
        {"a start in the sound right before a frame",
         Concat({first, Bytes{0xFF, 0xD8, 0xFF}, second}),
         {{0, p}, {p + 3, 2 * p + 3}},
         {{p, p + 3}}},
        {"segments, stuffing and a restart marker",
         Concat({rich, sound}),
         {{0, richSize}},
         {{richSize, richSize + 9}}},
        {"no scan is no frame",
         Concat({noScan, sound, first}),
         {{noScanSize + 9, noScanSize + 9 + p}},
         {{0, noScanSize + 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder movie;
        movie.payload = c.payload;
        WriteFile(folder / "m.mov", movie.Build());
        std::optional<OpenedMovie> opened;
        MovieWalk walk;
        ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);
        EXPECT_EQ(walk.Frames, c.frames);
        EXPECT_EQ(walk.SoundChunks, c.sound);
        EXPECT_EQ(walk.Size, (FrameSize{64, 48}));
    }
}

// The layout of the new file; that players read it is FfmpegPeerTest's to show.
TEST(RepairMovie, KeepsTheBytesUpToTheLastRangeAndSetsTheMediaDataSize) {
    const TempFolder folder;
    MovieBuilder movie;
    movie.v = 200;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80), Picture(0x02), Sound(4, 0x81),
                            Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11}}); // a frame cut off
    movie.atomSize = 0x7FFFFFFF;                                    // cut while recording
    const Bytes original = movie.Build();
    WriteFile(folder / "m.mov", original);
    std::optional<OpenedMovie> opened;
    MovieWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);

    RepairedMovie repaired;
    ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired.mov");
    EXPECT_EQ(repaired.SoundBytes, 13u);

    const Bytes file = ReadFile(repaired.Path);
    const std::size_t header = 200 + 102;
    const std::size_t kept = 2 * kPicture + 9 + 4;
    ASSERT_GT(file.size(), header + 8 + kept + 8);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + header, file.begin()));
    EXPECT_EQ(BigEndianAt(file, header, 4), 8 + kept);
    EXPECT_TRUE(std::equal(original.begin() + header + 4, original.begin() + header + 8 + kept,
                           file.begin() + header + 4));
    EXPECT_EQ(Find(file, "moov"), header + 8 + kept + 4);
    EXPECT_EQ(BigEndianAt(file, header + 8 + kept, 4), file.size() - header - 8 - kept);
    EXPECT_EQ(ReadFile(folder / "m.mov"), original);

    // A second repair takes the next free name.
    ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired_1.mov");
}

TEST(RepairMovie, AStopLeavesNothingBehind) {
    const TempFolder folder;
    MovieBuilder movie;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80)});
    WriteFile(folder / "m.mov", movie.Build());
    std::optional<OpenedMovie> opened;
    MovieWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);

    const std::atomic<bool> stop{true};
    RepairedMovie repaired;
    EXPECT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), &stop,
                                 &repaired),
              RepairOutcome::Stopped);
    RecordingReporter reporter;
    EXPECT_EQ(WalkForRepair(*opened, "m.mov", reporter, &stop, &walk), WalkOutcome::Stopped);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"m.mov"});
}

TEST(RepairMovie, ChunkOffsetsTakeSixtyFourBitsOnlyPastFourGibibytes) {
    MovieTracks tracks;
    tracks.Width = 64;
    tracks.Height = 48;
    tracks.FrameTimeScale = 15;
    tracks.FrameDuration = 1;
    tracks.SoundRate = 8000;
    tracks.Frames = {{0xFFFFFF00, 100}};
    tracks.SoundChunks = {{0xFFFFFF64, 50}, {0x100000000, 50}};

    const Bytes atom = MovieAtom(tracks);
    // The video's chunks stay 32-bit; the sound's take 64.
    const std::size_t stco = Find(atom, "stco");
    ASSERT_LT(stco, atom.size());
    EXPECT_EQ(BigEndianAt(atom, stco + 8, 4), 1u);
    EXPECT_EQ(BigEndianAt(atom, stco + 12, 4), 0xFFFFFF00u);
    const std::size_t co64 = Find(atom, "co64");
    ASSERT_LT(co64, atom.size());
    EXPECT_EQ(BigEndianAt(atom, co64 + 8, 4), 2u);
    EXPECT_EQ(BigEndianAt(atom, co64 + 12, 8), 0xFFFFFF64u);
    EXPECT_EQ(BigEndianAt(atom, co64 + 20, 8), 0x100000000u);
    EXPECT_EQ(Find(Bytes(atom.begin() + static_cast<std::ptrdiff_t>(co64) + 4, atom.end()), "stco"),
              atom.size() - co64 - 4); // one table per track
}
