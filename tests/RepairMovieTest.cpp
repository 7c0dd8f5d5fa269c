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

// A small JPEG image whose frame header gives 64 x 48: start, frame header,
// filler bytes without markers, end.
Bytes Picture(unsigned char filler) {
    return Concat({{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 48, 0, 64, 1, 1, 0x11, 0},
                   Bytes(20, filler),
                   {0xFF, 0xD9}});
}

std::size_t Find(const Bytes& bytes, const std::string& text) {
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) - bytes.begin());
}

const RepairRates kRates{{15, 1}, 8000};

} // namespace

TEST(RepairMovie, TheWalkKeepsWholeFramesOnceAndSoundThatHoldsBytes) {
    const TempFolder folder;
    const Bytes first = Picture(0x01);
    const Bytes second = Picture(0x02);
    const Bytes sound = Sound(9, 0x80);
    const struct {
        const char* name;
        Bytes payload;
        std::vector<ByteRange> frames;
        std::vector<ByteRange> sound;
    } cases[] = {
        {"frame, sound, frame, sound",
         Concat({first, sound, second, sound}),
         {{0, 37}, {46, 83}},
         {{37, 46}, {83, 92}}},
        // The walk yields the first frame twice: once without sound.
        {"three bytes in front",
         Concat({Bytes{1, 2, 3}, first, sound, second}),
         {{3, 40}, {49, 86}},
         {{40, 49}}},
        {"the last frame cut off",
         Concat({first, sound, Bytes(second.begin(), second.end() - 5)}),
         {{0, 37}},
         {{37, 46}}},
        {"two frames with nothing between", Concat({first, second}), {{0, 37}, {37, 74}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder movie;
        movie.payload = c.payload;
        WriteFile(folder / "m.mov", movie.Build());
        RecordingReporter reporter;
        MovieWalk walk;
        ASSERT_EQ(WalkForRepair(folder / "m.mov", reporter, nullptr, &walk), WalkOutcome::Walked);
        EXPECT_EQ(walk.Frames, c.frames);
        EXPECT_EQ(walk.SoundChunks, c.sound);
        EXPECT_EQ(walk.Size, (FrameSize{64, 48}));
        EXPECT_FALSE(reporter.reports.empty());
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
    RecordingReporter reporter;
    MovieWalk walk;
    ASSERT_EQ(WalkForRepair(folder / "m.mov", reporter, nullptr, &walk), WalkOutcome::Walked);

    RepairedMovie repaired;
    ASSERT_EQ(WriteRepairedMovie(folder / "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired.mov");
    EXPECT_EQ(repaired.SoundBytes, 13u);

    const Bytes file = ReadFile(repaired.Path);
    const std::size_t header = 200 + 102;
    const std::size_t kept = 37 + 9 + 37 + 4;
    ASSERT_GT(file.size(), header + 8 + kept + 8);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + header, file.begin()));
    EXPECT_EQ(BigEndianAt(file, header, 4), 8 + kept);
    EXPECT_TRUE(std::equal(original.begin() + header + 4, original.begin() + header + 8 + kept,
                           file.begin() + header + 4));
    EXPECT_EQ(Find(file, "moov"), header + 8 + kept + 4);
    EXPECT_EQ(BigEndianAt(file, header + 8 + kept, 4), file.size() - header - 8 - kept);
    EXPECT_EQ(ReadFile(folder / "m.mov"), original);

    // A second repair takes the next free name.
    ASSERT_EQ(WriteRepairedMovie(folder / "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired_1.mov");
}

TEST(RepairMovie, AStopLeavesNothingBehind) {
    const TempFolder folder;
    MovieBuilder movie;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80)});
    WriteFile(folder / "m.mov", movie.Build());
    RecordingReporter reporter;
    MovieWalk walk;
    ASSERT_EQ(WalkForRepair(folder / "m.mov", reporter, nullptr, &walk), WalkOutcome::Walked);

    const std::atomic<bool> stop{true};
    RepairedMovie repaired;
    EXPECT_EQ(WriteRepairedMovie(folder / "m.mov", walk, kRates, folder.Path().string(), &stop,
                                 &repaired),
              RepairOutcome::Stopped);
    EXPECT_EQ(WalkForRepair(folder / "m.mov", reporter, &stop, &walk), WalkOutcome::Stopped);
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
