#include "engine/WriteRepairedMovie.h"

#include "engine/MovieAtom.h"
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
WalkOutcome Walk(const std::string& path, const std::atomic<bool>* stop, WholeFrameWalk* walk,
                 std::optional<OpenedMovie>* opened) {
    *opened = OpenCameraMovie(path);
    RecordingReporter reporter;
    const WalkOutcome outcome = WalkWholeFrames(**opened, "m.mov", reporter, stop, walk);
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
        WholeFrameWalk walk;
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
    WholeFrameWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);

    RepairedMovie repaired;
    ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired.mov");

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

    // A second repair takes the next free name.
    ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), nullptr,
                                 &repaired),
              RepairOutcome::Repaired);
    EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired_1.mov");
    opened->File.Close(); // held without sharing on Windows
    EXPECT_EQ(ReadFile(folder / "m.mov"), original);
}

TEST(RepairMovie, AStopLeavesNothingBehind) {
    const TempFolder folder;
    MovieBuilder movie;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80)});
    WriteFile(folder / "m.mov", movie.Build());
    std::optional<OpenedMovie> opened;
    WholeFrameWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);

    const std::atomic<bool> stop{true};
    RepairedMovie repaired;
    EXPECT_EQ(WriteRepairedMovie(*opened, "m.mov", walk, kRates, folder.Path().string(), &stop,
                                 &repaired),
              RepairOutcome::Stopped);
    RecordingReporter reporter;
    EXPECT_EQ(WalkWholeFrames(*opened, "m.mov", reporter, &stop, &walk), WalkOutcome::Stopped);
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

namespace {

// The first atom of type in [begin, end) of bytes, 32-bit sizes only (all a
// movie atom of ours holds): where its body begins and where it ends; {0, 0}
// when there is none.
std::pair<std::size_t, std::size_t> AtomIn(const Bytes& bytes, std::size_t begin, std::size_t end,
                                           const std::string& type, int skip = 0) {
    for (std::size_t at = begin; at + 8 <= end;) {
        const auto size = static_cast<std::size_t>(BigEndianAt(bytes, at, 4));
        if (size < 8 || at + size > end) {
            break;
        }
        if (std::equal(type.begin(), type.end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)) &&
            skip-- == 0) {
            return {at + 8, at + size};
        }
        at += size;
    }
    return {0, 0};
}

// The atom at the end of a path from the whole of bytes: {"moov", "trak"}.
std::pair<std::size_t, std::size_t>
AtomAt(const Bytes& bytes, std::initializer_list<std::pair<std::string, int>> path) {
    std::pair<std::size_t, std::size_t> at{0, bytes.size()};
    for (const auto& [type, skip] : path) {
        at = AtomIn(bytes, at.first, at.second, type, skip);
    }
    return at;
}

// The repaired movie that pieces stand for, from the damaged movie's bytes.
Bytes Joined(const std::vector<RepairPiece>& pieces, const Bytes& movie) {
    Bytes out;
    for (const RepairPiece& piece : pieces) {
        if (!piece.Made.empty()) {
            out.insert(out.end(), piece.Made.begin(), piece.Made.end());
        } else {
            const auto from = movie.begin() + static_cast<std::ptrdiff_t>(piece.MovieOffset);
            out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(piece.Size));
        }
    }
    return out;
}

} // namespace

// The durations a player reads agree with the counts and the rates, whatever
// the source's time scale: the video in its own units, the movie and the
// tracks in movie time (600 a second), not rounded to whole seconds; the
// sound counts one sample a byte, not one a chunk.
TEST(RepairMovie, TheIndexAgreesWithItsRatesAndCounts) {
    const struct {
        FrameRate frames;
        std::uint32_t soundRate;
    } cases[] = {{{15, 1}, 8000}, {{600, 40}, 11025}, {{30000, 1001}, 16000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames.TimeScale) + "/" +
                     std::to_string(c.frames.FrameDuration));
        WholeFrameWalk walk;
        walk.Area.Offset = 302;
        walk.Area.Count = 2000;
        walk.Size = FrameSize{64, 48};
        for (std::int64_t i = 0; i < 7; ++i) {
            walk.Frames.push_back({i * 200, i * 200 + 150});
        }
        walk.SoundChunks = {{150, 683}, {700, 1234}, {1400, 1933}}; // 533, 534, 533 bytes
        const std::uint64_t samples = 1600;
        const std::uint64_t frames = 7;

        const Bytes moov = RepairedMoviePieces(walk, {c.frames, c.soundRate}).back().Made;

        const auto mvhd = AtomAt(moov, {{"moov", 0}, {"mvhd", 0}});
        const std::uint64_t videoTime = frames * c.frames.FrameDuration * 600 / c.frames.TimeScale;
        const std::uint64_t soundTime = samples * 600 / c.soundRate;
        EXPECT_EQ(BigEndianAt(moov, mvhd.first + 12, 4), 600u);
        EXPECT_EQ(BigEndianAt(moov, mvhd.first + 16, 4), std::max(videoTime, soundTime));

        const auto video = AtomAt(moov, {{"moov", 0}, {"trak", 0}});
        const auto videoMedia = AtomIn(moov, video.first, video.second, "mdia");
        const auto videoHeader = AtomIn(moov, videoMedia.first, videoMedia.second, "mdhd");
        EXPECT_EQ(BigEndianAt(moov, AtomIn(moov, video.first, video.second, "tkhd").first + 20, 4),
                  videoTime);
        EXPECT_EQ(BigEndianAt(moov, videoHeader.first + 12, 4), c.frames.TimeScale);
        EXPECT_EQ(BigEndianAt(moov, videoHeader.first + 16, 4), frames * c.frames.FrameDuration);
        const auto videoTable =
            AtomIn(moov, AtomIn(moov, videoMedia.first, videoMedia.second, "minf").first,
                   AtomIn(moov, videoMedia.first, videoMedia.second, "minf").second, "stbl");
        const auto stts = AtomIn(moov, videoTable.first, videoTable.second, "stts");
        EXPECT_EQ(BigEndianAt(moov, stts.first + 4, 4), 1u);
        EXPECT_EQ(BigEndianAt(moov, stts.first + 8, 4), frames);
        EXPECT_EQ(BigEndianAt(moov, stts.first + 12, 4), c.frames.FrameDuration);

        const auto sound = AtomAt(moov, {{"moov", 0}, {"trak", 1}});
        const auto soundMedia = AtomIn(moov, sound.first, sound.second, "mdia");
        const auto soundHeader = AtomIn(moov, soundMedia.first, soundMedia.second, "mdhd");
        EXPECT_EQ(BigEndianAt(moov, AtomIn(moov, sound.first, sound.second, "tkhd").first + 20, 4),
                  soundTime);
        EXPECT_EQ(BigEndianAt(moov, soundHeader.first + 12, 4), c.soundRate);
        EXPECT_EQ(BigEndianAt(moov, soundHeader.first + 16, 4), samples);
        const auto soundInfo = AtomIn(moov, soundMedia.first, soundMedia.second, "minf");
        const auto soundTable = AtomIn(moov, soundInfo.first, soundInfo.second, "stbl");
        const auto stsz = AtomIn(moov, soundTable.first, soundTable.second, "stsz");
        EXPECT_EQ(BigEndianAt(moov, stsz.first + 4, 4), 1u);
        EXPECT_EQ(BigEndianAt(moov, stsz.first + 8, 4), samples);
    }
}

// An old index in front of the media data is passed over by players only
// when its type is "free", also behind an atom with a 64-bit size; a media
// data atom of 16 bytes becomes one of 8 when what is kept fits 32 bits, and
// the new index points at the frames where they now lie.
TEST(RepairMovie, MakesTheOldIndexFreeBehindAWideAtomAndNarrowsAWideMediaHeader) {
    const TempFolder folder;
    const Bytes frame = Picture(0x01);
    const Bytes sound = Sound(9, 0x80);
    MovieBuilder movie;
    movie.v = 200;      // media data at 302: room for two atoms after the preview
    movie.atomSize = 1; // a 64-bit size follows the type
    const std::uint64_t kept = 2 * frame.size() + sound.size();
    movie.payload = Concat({{0, 0, 0, 0, 0, 0, 0, 0}, frame, sound, frame});
    for (int i = 0; i < 8; ++i) {
        movie.payload[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((16 + kept) >> (8 * (7 - i)));
    }
    Bytes original = movie.Build();
    // At 20, an atom of 230 bytes with a 64-bit size, over the fixed blocks;
    // at 250, an old index of 52 bytes up to the media data at 302.
    const Bytes wide = {0, 0, 0, 1, 's', 'k', 'i', 'p', 0, 0, 0, 0, 0, 0, 0, 230};
    const Bytes index = {0, 0, 0, 52, 'm', 'o', 'o', 'v'};
    std::copy(wide.begin(), wide.end(), original.begin() + 20);
    std::copy(index.begin(), index.end(), original.begin() + 250);
    WriteFile(folder / "m.mov", original);

    std::optional<OpenedMovie> opened;
    WholeFrameWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);
    EXPECT_EQ(walk.OldIndexes, std::vector<std::uint64_t>{250});
    const Bytes file = Joined(RepairedMoviePieces(walk, kRates), original);

    Bytes expected(original.begin(), original.begin() + 302);
    std::copy_n("free", 4, expected.begin() + 254);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    EXPECT_EQ(BigEndianAt(file, 302, 4), 8 + kept);
    EXPECT_EQ(std::string(file.begin() + 306, file.begin() + 310), "mdat");
    EXPECT_TRUE(std::equal(original.begin() + 318,
                           original.begin() + 318 + static_cast<std::ptrdiff_t>(kept),
                           file.begin() + 310));
    const auto stco = AtomAt(file, {{"moov", 0}, {"trak", 0}});
    const std::size_t offsets = std::search(file.begin() + static_cast<std::ptrdiff_t>(stco.first),
                                            file.end(), std::begin("stco"), std::end("stco") - 1) -
                                file.begin();
    EXPECT_EQ(BigEndianAt(file, offsets + 8, 4), 2u);
    EXPECT_EQ(BigEndianAt(file, offsets + 12, 4), 310u);
    EXPECT_EQ(BigEndianAt(file, offsets + 16, 4), 310u + frame.size() + sound.size());
}

// Past 4 GiB the media data atom takes a 64-bit size, and its size still
// leads exactly to the new index, whose own size leads to the end.
TEST(RepairMovie, AMediaDataAtomPastFourGibibytesLeadsToTheIndex) {
    WholeFrameWalk walk;
    walk.Area.Offset = 310;
    walk.Area.HeaderSize = 8;
    const std::int64_t big = std::int64_t{5} << 30;
    walk.Area.Count = big;
    walk.Size = FrameSize{64, 48};
    walk.Frames = {{0, 1000}, {big - 2000, big - 1000}};
    walk.SoundChunks = {{1000, big - 2000}, {big - 1000, big - 10}};

    const std::vector<RepairPiece> pieces = RepairedMoviePieces(walk, kRates);

    // The pieces as the file holds them: where each begins.
    std::vector<std::uint64_t> starts;
    std::uint64_t size = 0;
    for (const RepairPiece& piece : pieces) {
        starts.push_back(size);
        size += piece.Size;
    }
    ASSERT_GE(pieces.size(), 3u);
    const RepairPiece& header = pieces[pieces.size() - 3];
    ASSERT_EQ(header.Made.size(), 16u);
    EXPECT_EQ(BigEndianAt(header.Made, 0, 4), 1u);
    EXPECT_EQ(std::string(header.Made.begin() + 4, header.Made.end() - 8), "mdat");
    const std::uint64_t headerAt = starts[pieces.size() - 3];
    EXPECT_EQ(headerAt, 302u);
    const std::uint64_t indexAt = headerAt + BigEndianAt(header.Made, 8, 8);
    EXPECT_EQ(indexAt, starts.back());
    EXPECT_EQ(indexAt + BigEndianAt(pieces.back().Made, 0, 4), size);
    EXPECT_EQ(pieces[pieces.size() - 2].Size, static_cast<std::uint64_t>(big - 10));
}
