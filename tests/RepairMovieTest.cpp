#include "engine/WriteRepairedMovie.h"

#include "engine/BigEndianValue.h"
#include "engine/DiskCheckPadding.h"
#include "engine/MovieAtom.h"
#include "framework/File.h"
#include "moviemaker/MovieBuilder.h"
#include "support/BigEndianAt.h"
#include "support/MovieIndex.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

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
                 std::optional<CFile>* opened) {
    opened->emplace(path, CFile::modeRead);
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
        std::optional<CFile> opened;
        WholeFrameWalk walk;
        ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);
        EXPECT_EQ(walk.Frames, c.frames);
        EXPECT_EQ(walk.SoundChunks, c.sound);
        EXPECT_EQ(walk.Size, (FrameSize{64, 48}));
    }
}

// The layout of the new file; that players read it is FfmpegPeerTest's to show.
// A front whose atoms fill it up to the media data is kept byte for byte (V
// made to lead to the media data where it does not); one that is no atoms (the
// builder's fixed blocks) is made anew: the camera's preview atom and a "free"
// atom holding V = 155, the media data's header at 257.
TEST(RepairMovie, KeepsAFrontOfAtomsAndMakesAnyOtherAnew) {
    const std::size_t header = 200 + 102; // V = 200
    const std::size_t kept = 2 * kPicture + 9 + 4;
    // A free atom over the fixed blocks behind the preview atom, V inside it.
    const auto ofAtoms = [](Bytes file, std::uint16_t v) {
        PutBigEndian(file.data() + 20, header - 20, 4);
        std::copy_n("free", 4, file.begin() + 24);
        PutBigEndian(file.data() + 94, v, 2);
        return file;
    };
    MovieBuilder movie;
    movie.v = 200;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80), Picture(0x02), Sound(4, 0x81),
                            Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11}}); // a frame cut off
    movie.atomSize = 0x7FFFFFFF;                                    // cut while recording
    const Bytes builder = movie.Build();
    const Bytes atoms = ofAtoms(builder, 200);
    const Bytes atomsFront(atoms.begin(), atoms.begin() + header);
    Bytes cameraFront(257, 0);
    PutBigEndian(cameraFront.data(), 20, 4);
    std::copy_n("pnot", 4, cameraFront.begin() + 4);
    std::copy_n("PICT", 4, cameraFront.begin() + 14);
    PutBigEndian(cameraFront.data() + 18, 1, 2);
    PutBigEndian(cameraFront.data() + 20, 257 - 20, 4);
    std::copy_n("free", 4, cameraFront.begin() + 24);
    PutBigEndian(cameraFront.data() + 94, 155, 2);

    const struct {
        const char* name;
        Bytes original;
        Bytes front; // the repaired movie's, up to its media data header
    } cases[] = {
        {"a front of atoms", atoms, atomsFront},
        // V damaged: the layout leads nowhere, the media data is found by its
        // frames and the header in front of them.
        {"a front of atoms whose V is wrong", ofAtoms(builder, 0x4200), atomsFront},
        {"a front that is no atoms", builder, cameraFront},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        WriteFile(folder / "m.mov", c.original);
        std::optional<CFile> opened;
        WholeFrameWalk walk;
        ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);
        RepairedMovie repaired;
        ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", RepairedMoviePieces(walk, kRates),
                                     folder.Path().string(), nullptr, &repaired),
                  RepairOutcome::Repaired);
        EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired.mov");

        const Bytes file = ReadFile(repaired.Path);
        const std::size_t at = c.front.size();
        ASSERT_GT(file.size(), at + 8 + kept + 8);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)), c.front);
        EXPECT_EQ(BigEndianAt(file, at, 4), 8 + kept);
        EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                              file.begin() + static_cast<std::ptrdiff_t>(at) + 8),
                  "mdat");
        EXPECT_TRUE(std::equal(c.original.begin() + header + 8,
                               c.original.begin() + static_cast<std::ptrdiff_t>(header + 8 + kept),
                               file.begin() + static_cast<std::ptrdiff_t>(at) + 8));
        EXPECT_EQ(Find(file, "moov"), at + 8 + kept + 4);
        EXPECT_EQ(BigEndianAt(file, at + 8 + kept, 4), file.size() - at - 8 - kept);

        // A second repair takes the next free name.
        ASSERT_EQ(WriteRepairedMovie(*opened, "m.mov", RepairedMoviePieces(walk, kRates),
                                     folder.Path().string(), nullptr, &repaired),
                  RepairOutcome::Repaired);
        EXPECT_EQ(std::filesystem::path(repaired.Path).filename(), "m_repaired_1.mov");
        opened->Close(); // held without sharing on Windows
        EXPECT_EQ(ReadFile(folder / "m.mov"), c.original);
    }
}

TEST(RepairMovie, AStopLeavesNothingBehind) {
    const TempFolder folder;
    MovieBuilder movie;
    movie.payload = Concat({Picture(0x01), Sound(9, 0x80)});
    WriteFile(folder / "m.mov", movie.Build());
    std::optional<CFile> opened;
    WholeFrameWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);

    const std::atomic<bool> stop{true};
    RepairedMovie repaired;
    EXPECT_EQ(WriteRepairedMovie(*opened, "m.mov", RepairedMoviePieces(walk, kRates),
                                 folder.Path().string(), &stop, &repaired),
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

    std::optional<CFile> opened;
    WholeFrameWalk walk;
    ASSERT_EQ(Walk(folder / "m.mov", nullptr, &walk, &opened), WalkOutcome::Walked);
    EXPECT_EQ(walk.OldIndexes, (std::vector<OldIndex>{{250, 302, false}}));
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
    walk.Front = 302;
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

// The repaired movie's name, and the names never repaired again.
TEST(RepairMovie, NamesTheRepairedMovieAndKnowsARepairedOne) {
    const struct {
        const char* name;
        const char* base;
        bool repaired;
    } cases[] = {
        {"P1010001.MOV", "P1010001_repaired", false},
        {"FILE0001.CHK", "FILE0001_repaired", false},
        {"FILE0001", "FILE0001_repaired", false}, // no dot: never ".mov" alone, hidden
        {"clip.mov.part", "clip.mov_repaired", false},
        {"P1010001_repaired.mov", "P1010001_repaired_repaired", true},
        {"P1010001_repaired_2.mov", "P1010001_repaired_2_repaired", true},
        {"P1010001_repaired_old.mov", "P1010001_repaired_old_repaired", false},
        {"clip_2.mov", "clip_2_repaired", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepairedBaseName(c.name), c.base);
        EXPECT_EQ(IsRepairedName(c.name), c.repaired);
    }
}

// An old index in front whose size is 0 (to the end of what holds it)
// becomes a "free" atom of its real size: a size of 0 would run over the new
// media data and index.
TEST(RepairMovie, GivesAnOldIndexOfSizeZeroItsSize) {
    WholeFrameWalk walk;
    walk.Area.Offset = 310;
    walk.Area.Count = 100;
    walk.Front = 302;
    walk.OldIndexes = {{250, 302, false}};
    walk.Size = FrameSize{64, 48};
    walk.Frames = {{0, 50}};
    walk.SoundChunks = {{50, 100}};
    Bytes movie(410, 0);
    PutBigEndian(movie.data() + 250, 0, 4);
    std::copy_n("moov", 4, movie.begin() + 254);
    const Bytes file = Joined(RepairedMoviePieces(walk, kRates), movie);
    EXPECT_EQ(BigEndianAt(file, 250, 4), 52u);
    EXPECT_EQ(std::string(file.begin() + 254, file.begin() + 258), "free");
    const std::vector<AtomSpan> top = AtomRun(file, 250, file.size());
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1].Type, "mdat");
    EXPECT_EQ(top[2].Type, "moov");
    EXPECT_EQ(top[2].End, file.size());
}

// Where a disk check's padding of the last cluster begins: the rhythm (a
// frame as large as the first, then steady sound) followed through the
// frames that end in the last cluster; the end in front of the first frame
// where it breaks, or at the start marker of the frame the recording stopped
// in behind steady sound; never in front of the last cluster.
TEST(RepairMovie, FindsWhereADiskChecksPaddingBegins) {
    // Frames of 100 bytes, each followed by 50 of sound: frame i at 150 i.
    const auto frames = [](int count) {
        std::vector<ByteRange> out;
        for (int i = 0; i < count; ++i) {
            out.push_back({150 * i, 150 * i + 100});
        }
        return out;
    };
    const FrameSize size{64, 48};
    const struct {
        const char* name;
        std::vector<ByteRange> frames;
        std::int64_t clusterStart;
        std::set<std::size_t> otherSize;  // the frames of another size
        std::vector<std::int64_t> starts; // where FF D8 FF stands in the sound
        std::optional<std::int64_t> padding;
    } cases[] = {
        {"the rhythm holds", frames(10), 600, {}, {}, std::nullopt},
        {"frames of another size", frames(10), 600, {6, 7, 8, 9}, {}, 900},
        {"sound of another size behind a frame",
         [&] {
             auto f = frames(10);
             for (std::size_t i = 7; i < f.size(); ++i) {
                 f[i].Start += 30;
                 f[i].End += 30;
             }
             return f;
         }(),
         600,
         {},
         {},
         900},
        {"a frame cut off behind steady sound",
         [&] {
             auto f = frames(10);
             for (std::size_t i = 7; i < f.size(); ++i) {
                 f[i].Start += 80;
                 f[i].End += 80;
             }
             return f;
         }(),
         600,
         {},
         {1050},
         1050},
        {"a break of the movie's own, in front of the last cluster",
         frames(10),
         1000,
         {6},
         {},
         std::nullopt},
        {"two frames: no rhythm", frames(2), 0, {1}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t end = c.frames.back().End + 50;
        EXPECT_EQ(PaddingStart(
                      c.frames, end, c.clusterStart,
                      [&](std::size_t i) {
                          return c.otherSize.contains(i) ? FrameSize{320, 240} : size;
                      },
                      [&](std::int64_t at) {
                          return std::find(c.starts.begin(), c.starts.end(), at) != c.starts.end();
                      }),
                  c.padding);
    }
}
