/*
 * Runs CheckMovieIndex on movies from BuildTestMovie, and is compiled only where
 * KORVEX_HAVE_TEST_MOVIES is defined. The first test damages one field at a time in copies of a
 * healthy file and compares what the Playable and the Exact check report. The second cuts the
 * index off, walks the frames that are left, builds repair pieces from that walk and checks those
 * pieces without writing them to a file.
 */
#ifdef KORVEX_HAVE_TEST_MOVIES

#include "engine/CheckMovieIndex.h"

#include "engine/BigEndianValue.h"
#include "engine/RepairedMovieBytes.h"
#include "engine/WalkWholeFrames.h"
#include "framework/File.h"
#include "moviemaker/TestMovie.h"
#include "support/BigEndianAt.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Where the n-th (from 0) occurrence of an atom type stands: its size's first
// byte.
std::size_t AtomAt(const Bytes& file, const std::string& type, int n = 0) {
    // The search goes over raw bytes, not over the atoms' structure, so the four letters must not
    // occur by chance in front of the atom meant. Each further round starts one byte behind the
    // last find. The atom must exist: without a match the result would be a place near the end of
    // the file.
    auto at = file.begin();
    for (int i = 0; i <= n; ++i) {
        at = std::search(i == 0 ? file.begin() : at + 1, file.end(), type.begin(), type.end());
    }
    // The type follows the atom's four-byte size, so the atom starts four bytes before the match.
    return static_cast<std::size_t>(at - file.begin()) - 4;
}

// Opens the file anew on each call, so it sees what WriteFile last put under that path.
IndexReading Check(const std::string& path, IndexCheck check,
                   const std::atomic<bool>* stop = nullptr) {
    CFile file(path, CFile::modeRead);
    FileBytes bytes(file);
    return CheckMovieIndex(bytes, check, stop);
}

} // namespace

// What the engine's reading of an index holds a movie to: a player's needs
// (Playable), and the durations too (Exact); each damage named.
TEST(CheckMovieIndex, ReadsAnIndexAsAPlayerDoesAndNamesWhatIsWrong) {
    TestMovieOptions options;
    options.Frames = 5;
    const TestMovie movie = BuildTestMovie(options);
    options.MovieAtomFirst = true;
    const TestMovie front = BuildTestMovie(options);
    // Takes the file by value and hands back the changed copy; movie.File stays healthy for the
    // rows that follow.
    const auto changed = [](Bytes file, const std::function<void(Bytes&)>& change) {
        change(file);
        return file;
    };
    const struct {
        const char* name;
        Bytes file;
        std::string playable; // what Playable finds wrong; empty: nothing
        std::string exact;
    } cases[] = {
        {"healthy, its index behind the media data", movie.File, "", ""},
        {"healthy, its index in front", front.File, "", ""},
        {"bytes behind the last atom", Concat({movie.File, Bytes(5, 0)}),
         "its atoms do not fill the file", "its atoms do not fill the file"},
        {"its index made free",
         changed(movie.File,
                 [](Bytes& f) { std::copy_n("free", 4, f.begin() + AtomAt(f, "moov") + 4); }),
         "it has no index", "it has no index"},
        {"a frame's offset one byte off",
         changed(movie.File,
                 [](Bytes& f) {
                     // The first chunk offset stands 16 bytes into the atom, behind size, type,
                     // version with flags, and entry count, four bytes each. The first stco
                     // belongs to the video track; one more on its offset skips the FF that the
                     // frame starts with.
                     const std::size_t stco = AtomAt(f, "stco");
                     PutBigEndian(f.data() + stco + 16, BigEndianAt(f, stco + 16, 4) + 1, 4);
                 }),
         "frame 1 is no whole JPEG image where its index says",
         "frame 1 is no whole JPEG image where its index says"},
        {"a frame more counted than its chunks hold",
         changed(movie.File,
                 [](Bytes& f) {
                     // Here the sample count is at byte 16, behind the common sample size at 12.
                     // It goes from 5 to 6 while the chunk tables still place 5 frames.
                     const std::size_t stsz = AtomAt(f, "stsz");
                     PutBigEndian(f.data() + stsz + 16, BigEndianAt(f, stsz + 16, 4) + 1, 4);
                 }),
         "its video track's sample tables do not agree",
         "its video track's sample tables do not agree"},
        {"a sound chunk behind the media data",
         changed(movie.File,
                 [](Bytes& f) {
                     // The second stco is the sound track's. Eight bytes before the end of this
                     // file is inside the movie atom, which follows the media data.
                     const std::size_t stco = AtomAt(f, "stco", 1);
                     PutBigEndian(f.data() + stco + 16, f.size() - 8, 4);
                 }),
         "a chunk of its sound lies outside its media data",
         "a chunk of its sound lies outside its media data"},
        {"a media duration that is not its samples'",
         changed(movie.File,
                 [](Bytes& f) {
                     // In this header the creation and modification times and the time scale come
                     // first, which puts the duration at byte 24. A player can live with a wrong
                     // one, so only Exact objects.
                     const std::size_t mdhd = AtomAt(f, "mdhd");
                     PutBigEndian(f.data() + mdhd + 24, BigEndianAt(f, mdhd + 24, 4) + 1, 4);
                 }),
         "", "its video track's durations do not agree with its samples"},
        {"a movie duration that is not its longest track's",
         changed(movie.File,
                 [](Bytes& f) {
                     // The movie header has its duration at byte 24 as well; the tracks keep
                     // theirs, so the two no longer agree.
                     const std::size_t mvhd = AtomAt(f, "mvhd");
                     PutBigEndian(f.data() + mvhd + 24, BigEndianAt(f, mvhd + 24, 4) + 1, 4);
                 }),
         "", "its movie header's duration is not its longest track's"},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "m.mov", c.file);
        // Only the start of the message is compared, as the full text may go on with details. An
        // empty expectation matches any message that way, so the comparison of empty() below it is
        // what proves that a healthy movie has no problem.
        EXPECT_EQ(
            Check(folder / "m.mov", IndexCheck::Playable).Problem.substr(0, c.playable.size()),
            c.playable);
        EXPECT_EQ(Check(folder / "m.mov", IndexCheck::Playable).Problem.empty(),
                  c.playable.empty());
        EXPECT_EQ(Check(folder / "m.mov", IndexCheck::Exact).Problem.substr(0, c.exact.size()),
                  c.exact);
        EXPECT_EQ(Check(folder / "m.mov", IndexCheck::Exact).Problem.empty(), c.exact.empty());
    }
    // The stop comes first: neither whole nor broken.
    WriteFile(folder / "m.mov", movie.File);
    // Set before the check begins. The movie is healthy, so an empty Problem alone would look like
    // a pass; Stopped is what tells the two apart.
    const std::atomic<bool> stop{true};
    const IndexReading stopped = Check(folder / "m.mov", IndexCheck::Playable, &stop);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Problem, "");
}

// The repaired movie is read back from its pieces before any file is
// written, as players will read the file: whole, to its durations.
TEST(CheckMovieIndex, ReadsARepairedMovieFromItsPieces) {
    TestMovieOptions options;
    options.Frames = 6;
    const TestMovie movie = BuildTestMovie(options);
    const TempFolder folder;
    // Its index lost: the file up to the end of its media data.
    WriteFile(folder / "m.mov",
              Bytes(movie.File.begin(),
                    movie.File.begin() +
                        static_cast<std::ptrdiff_t>(movie.V + 110u + movie.Payload().size())));
    // The media data header at V + 102 is eight bytes long, so the payload begins at V + 110: with
    // V = 155, at byte 265. The file written ends where the payload does, and the movie atom
    // behind it is gone.
    CFile file(folder / "m.mov", CFile::modeRead);
    FileBytes own(file);
    EXPECT_EQ(CheckMovieIndex(own, IndexCheck::Playable).Problem,
              "it has no index (\"moov\" atom)");
    RecordingReporter reporter;
    WholeFrameWalk walk;
    // Fills walk, from which the pieces below are built; without a completed walk the rest would
    // prove nothing, hence the ASSERT.
    ASSERT_EQ(WalkWholeFrames(file, "m.mov", reporter, nullptr, &walk), WalkOutcome::Walked);
    // The rates cannot come from the lost index, so they are given here: 15 frames per second and
    // 8000 Hz, the defaults that BuildTestMovie used.
    const std::vector<RepairPiece> pieces = RepairedMoviePieces(walk, {{15, 1}, 8000});
    RepairedMovieBytes repaired(pieces, file);
    EXPECT_EQ(CheckMovieIndex(repaired, IndexCheck::Exact).Problem, "");
}

#endif
