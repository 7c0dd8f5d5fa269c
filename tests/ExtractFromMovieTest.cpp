/*
 * Runs the extraction job on small movies built in temporary folders and compares the files left
 * behind, the progress reports and the summary with the clip each movie was built from. The
 * fixture's movie lies in the same folder that takes the outputs, so a listing of that folder
 * names the movie too. A job makes its passes over the payload, reports each pass and picks a free
 * name for each output, which is why the tests can change the folder in the middle of a run
 * through the reporter's callback. Outcomes are asserted before the outputs are looked at.
 */
#include "engine/ExtractFromMovie.h"

#include "engine/StatusText.h"
#include "framework/FileException.h"
#include "moviemaker/Clip.h"
#include "moviemaker/MovieBuilder.h"
#include "support/PictureName.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"
#include "support/WatchSetting.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "support/ChildProcess.h"

#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The first value asks for the pictures, the second for the sound.
constexpr ExtractionOptions kBoth{1, 1};
constexpr ExtractionOptions kPicturesOnly{1, 0};
constexpr ExtractionOptions kSoundOnly{0, 1};

// frameCount small frames, each followed by its sound.
Clip SmallClip(int frameCount) {
    return MakeClip(frameCount, 10, 5);
}

// The members are initialised in the order of their declaration, so folder must stay in front of
// moviePath, whose value is made from it. googletest builds a new fixture for each test, so a test
// starts with an empty folder and no reports.
class ExtractFromMovieTest : public ::testing::Test {
  protected:
    ExtractFromMovieTest() : moviePath(folder / "b.mov") {}

    // Writes next to the movie and leaves the window size out. Reports pile up in the shared
    // reporter, so a test that calls this more than once has to clear them before it counts again.
    JobOutcome Run(const ExtractionOptions& options, JobSummary* summary = nullptr) {
        return ExtractFromMovie(moviePath, options, reporter, {folder.Path().string()}, summary);
    }

    TempFolder folder;
    std::string moviePath;
    RecordingReporter reporter;
};

} // namespace

TEST_F(ExtractFromMovieTest, WritesEveryFrameAndTheSoundInPassOrder) {
    const Clip movie = SmallClip(3);
    WriteFile(moviePath, CameraMovie(movie));

    JobSummary summary;
    ASSERT_EQ(Run(kBoth, &summary), JobOutcome::Completed);

    // One report more than there are frames: passes 1 to 3 each deliver a picture, and pass 4
    // finds no further one behind the last frame.
    ASSERT_EQ(reporter.reports.size(), 4u);
    for (std::size_t i = 0; i < reporter.reports.size(); ++i) {
        // The dialog's status text of each pass (whose words MovieNamesTest checks).
        EXPECT_EQ(reporter.reports[i].text, StatusText("b.mov", static_cast<long long>(i) + 1));
    }
    EXPECT_EQ(reporter.reports[0].percent, 0);
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"b.mov", "b.jpg", "b_1.jpg", "b_2.jpg", "b.raw"}));
    for (std::size_t i = 0; i < 3; ++i) {
        // Index 0 is the name without a suffix, b.jpg; index 1 is b_1.jpg.
        EXPECT_EQ(ReadFile(folder / PictureName("b", i)), movie.Frames[i]);
    }
    EXPECT_EQ(ReadFile(folder / "b.raw"), movie.Sound());
    EXPECT_EQ(summary.PicturesWritten, 3);
    EXPECT_EQ(summary.SoundFile, folder / "b.raw");
    EXPECT_EQ(summary.SoundBytes, movie.Sound().size());
}

// The bytes held follow the length of the file, while the bytes claimed come from the header and
// stay the same however much is cut off. A payload that is cut short still completes, with the
// pictures that are whole.
TEST_F(ExtractFromMovieTest, TellsThePayloadHeldAndThePayloadClaimed) {
    const Clip movie = SmallClip(3);
    const Bytes payload = movie.Payload();
    const Bytes whole = CameraMovie(movie);
    const struct {
        const char* name;
        std::size_t cut; // bytes of the payload left in the file
        std::int64_t pictures;
    } cases[] = {
        {"whole", payload.size(), 3},
        {"cut inside the second frame", movie.Frames[0].size() + movie.SoundChunks[0].size() + 4,
         1},
        {"cut behind the header", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps everything in front of the payload and c.cut bytes of it, which works because the
        // payload is the last thing in the file. In the second case these are frame 0, its sound
        // and 4 bytes of frame 1, which has no end then, so one picture is written.
        const std::size_t size = whole.size() - payload.size() + c.cut;
        WriteFile(moviePath,
                  Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        // A new folder for each case, so no names taken by the case before get in the way.
        const TempFolder out;
        JobSummary summary;
        ASSERT_EQ(
            ExtractFromMovie(moviePath, kPicturesOnly, reporter, {out.Path().string()}, &summary),
            JobOutcome::Completed);
        EXPECT_EQ(summary.PayloadBytes, static_cast<std::int64_t>(c.cut));
        EXPECT_EQ(summary.ClaimedPayloadBytes, static_cast<std::int64_t>(payload.size()));
        EXPECT_EQ(summary.PicturesWritten, c.pictures);
    }
}

TEST_F(ExtractFromMovieTest, SecondRunTakesTheNextFreeNames) {
    const Clip movie = SmallClip(3);
    WriteFile(moviePath, CameraMovie(movie));
    ASSERT_EQ(Run(kBoth), JobOutcome::Completed);
    const Bytes firstSound = ReadFile(folder / "b.raw");
    ASSERT_EQ(Run(kBoth), JobOutcome::Completed);

    for (std::size_t i = 0; i < 3; ++i) {
        // The first run took b.jpg, b_1.jpg and b_2.jpg, so the second goes on with b_3.jpg to
        // b_5.jpg. Sound is numbered by itself, hence b_1.raw and not b_3.raw.
        EXPECT_EQ(ReadFile(folder / PictureName("b", 3 + i)), movie.Frames[i]);
        EXPECT_EQ(ReadFile(folder / PictureName("b", i)), movie.Frames[i]);
    }
    EXPECT_EQ(ReadFile(folder / "b_1.raw"), movie.Sound());
    EXPECT_EQ(ReadFile(folder / "b.raw"), firstSound);
    // The movie, two runs of three pictures, and two sound files.
    EXPECT_EQ(folder.Names().size(), 1u + 6u + 2u);
}

TEST_F(ExtractFromMovieTest, OnlyTheAskedKindOfOutputIsMade) {
    const Clip movie = SmallClip(2);
    WriteFile(moviePath, CameraMovie(movie));

    ASSERT_EQ(Run(kPicturesOnly), JobOutcome::Completed);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"b.mov", "b.jpg", "b_1.jpg"}));
    // Two frames make three passes. The number is the same in all three runs here, as the passes
    // are made whatever outputs are asked for.
    EXPECT_EQ(reporter.reports.size(), 3u);

    reporter.reports.clear();
    ASSERT_EQ(Run(kSoundOnly), JobOutcome::Completed);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"b.mov", "b.jpg", "b_1.jpg", "b.raw"}));
    EXPECT_EQ(ReadFile(folder / "b.raw"), movie.Sound());
    EXPECT_EQ(reporter.reports.size(), 3u);

    reporter.reports.clear();
    // With nothing asked for the job still completes, and the folder keeps the four files it had.
    ASSERT_EQ(Run({0, 0}), JobOutcome::Completed);
    EXPECT_EQ(folder.Names().size(), 4u);
    EXPECT_EQ(reporter.reports.size(), 3u);
}

// The outputs are named after the part of the file name in front of its dot. Without a dot that
// part is empty, which leaves just suffix and extension, while the status text still shows the
// whole name.
TEST_F(ExtractFromMovieTest, NamesWithoutABaseName) {
    const Clip movie = SmallClip(3);
    const std::string noDot = folder / "clip";
    WriteFile(noDot, CameraMovie(movie));
    ASSERT_EQ(ExtractFromMovie(noDot, kBoth, reporter, {folder.Path().string()}),
              JobOutcome::Completed);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"clip", ".jpg", "_1.jpg", "_2.jpg", ".raw"}));
    EXPECT_EQ(reporter.reports[0].text, StatusText("clip", 1));
}

TEST_F(ExtractFromMovieTest, OutputFolderGivenWithATrailingSeparator) {
    const Clip movie = SmallClip(2);
    WriteFile(moviePath, CameraMovie(movie));
    // On Windows preferred_separator is a wide character, so it is cast to fit the narrow string.
    const std::string given =
        folder.Path().string() + static_cast<char>(fs::path::preferred_separator);
    JobSummary summary;
    ASSERT_EQ(ExtractFromMovie(moviePath, kBoth, reporter, {given}, &summary),
              JobOutcome::Completed);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"b.mov", "b.jpg", "b_1.jpg", "b.raw"}));
    EXPECT_EQ(summary.SoundFile, folder / "b.raw"); // one separator, as every name has
}

TEST_F(ExtractFromMovieTest, NamesFreedDuringTheRun) {
    if (RemovalsReachTheWatchLate()) {
        GTEST_SKIP() << "checked with the folder watch off on this platform";
    }
    const Clip movie = SmallClip(4);
    WriteFile(moviePath, CameraMovie(movie));
    // Before pass 3 (b_1.jpg made by pass 2) b.jpg goes: the name without a
    // suffix is not tried again. Before pass 4 b_1.jpg goes: it is found again.
    reporter.onReport = [&](std::size_t index) {
        // The index counts from 0, so index 2 is the report of pass 3, which comes before that
        // pass chooses its picture's name.
        if (index == 2) {
            fs::remove(folder / "b.jpg");
        }
        if (index == 3) {
            fs::remove(folder / "b_1.jpg");
        }
        LetTheWatchReadIt();
    };
    ASSERT_EQ(Run(kPicturesOnly), JobOutcome::Completed);
    if (FreedNamesAreTakenAgain()) {
        // Pass 3 finds b_1.jpg still there and takes b_2.jpg; pass 4 finds b_1.jpg free and takes
        // it. Frames 0 and 1 are gone in either branch, since the callback removed their files.
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"b.mov", "b_1.jpg", "b_2.jpg"}));
        EXPECT_EQ(ReadFile(folder / "b_2.jpg"), movie.Frames[2]);
        EXPECT_EQ(ReadFile(folder / "b_1.jpg"), movie.Frames[3]);
    } else {
        // Unwatched, the freed names stay behind the pictures' names.
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"b.mov", "b_2.jpg", "b_3.jpg"}));
        EXPECT_EQ(ReadFile(folder / "b_2.jpg"), movie.Frames[2]);
        EXPECT_EQ(ReadFile(folder / "b_3.jpg"), movie.Frames[3]);
    }
}

TEST_F(ExtractFromMovieTest, ExistingFilesAndLinksAreNeverTouched) {
    const Clip movie = SmallClip(2);
    WriteFile(moviePath, CameraMovie(movie));
    const Bytes precious = {'k', 'e', 'e', 'p'};
    WriteFile(folder / "b.jpg", precious);
    WriteFile(folder / "b.raw", precious);
    TempFolder elsewhere;
    WriteFile(elsewhere / "target", precious);
#ifdef _WIN32
    // Links need a privilege there; plain files stand in for them.
    WriteFile(folder / "b_1.jpg", precious);
    WriteFile(folder / "b_1.raw", precious);
#else
    // One link leads to an existing file and one to nothing. Both count as taken names; opening
    // the first for writing would overwrite target, and opening the second would create absent in
    // the other folder.
    fs::create_symlink(elsewhere / "target", folder / "b_1.jpg");
    fs::create_symlink(elsewhere / "absent", folder / "b_1.raw");
#endif

    ASSERT_EQ(Run(kBoth), JobOutcome::Completed);
    EXPECT_EQ(ReadFile(folder / "b.jpg"), precious);
    EXPECT_EQ(ReadFile(folder / "b.raw"), precious);
    EXPECT_EQ(ReadFile(elsewhere / "target"), precious);
    EXPECT_EQ(elsewhere.Names(), std::set<std::string>{"target"});
    // b.jpg and b_1.jpg are taken, so the first picture gets suffix 2; the sound moves on to
    // b_2.raw in the same way.
    EXPECT_EQ(ReadFile(folder / "b_2.jpg"), movie.Frames[0]);
    EXPECT_EQ(ReadFile(folder / "b_3.jpg"), movie.Frames[1]);
    EXPECT_EQ(ReadFile(folder / "b_2.raw"), movie.Sound());
}

TEST_F(ExtractFromMovieTest, PayloadsWithoutFrames) {
    const struct {
        const char* name;
        Bytes payload;
        // An empty payload gets no pass and so no report. The other one gets a single pass, which
        // finds the start marker FF D8 but no end marker FF D9. In both cases the sound file is
        // made and stays empty, so the bytes of the unfinished frame do not end up in it.
        std::size_t reports;
    } cases[] = {
        {"empty payload", {}, 0},
        {"no complete frame", {0xFF, 0xD8, 0xFF, 0x00, 0x01}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        RecordingReporter recorder;
        MovieBuilder movie;
        movie.payload = c.payload;
        WriteFile(here / "b.mov", movie.Build());
        ASSERT_EQ(ExtractFromMovie(here / "b.mov", kBoth, recorder, {here.Path().string()}),
                  JobOutcome::Completed);
        EXPECT_EQ(recorder.reports.size(), c.reports);
        EXPECT_EQ(here.Names(), (std::set<std::string>{"b.mov", "b.raw"}));
        EXPECT_TRUE(ReadFile(here / "b.raw").empty());
    }
}

TEST_F(ExtractFromMovieTest, RefusedFileLeavesNothing) {
    MovieBuilder movie;
    // The payload holds two good frames, so the preview type alone causes the refusal. It has to
    // come before any pass or output file.
    movie.previewType = "moov";
    movie.payload = SmallClip(2).Payload();
    WriteFile(moviePath, movie.Build());

    EXPECT_EQ(Run(kBoth), JobOutcome::NotCameraMovie);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(folder.Names(), std::set<std::string>{"b.mov"});
}

TEST_F(ExtractFromMovieTest, MissingMovieThrowsWithItsPathAsGiven) {
    const std::string missing = folder / "absent.mov";
    try {
        ExtractFromMovie(missing, kBoth, reporter, {folder.Path().string()});
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        // The cause is checked as well as the text, and the text has to begin with the path
        // exactly as the caller gave it.
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.GetErrorMessage(), missing + " was not found.");
    }
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_TRUE(folder.Names().empty());
}

#ifndef _WIN32

TEST_F(ExtractFromMovieTest, UnreadableExistingFileIsNotTruncated) {
    const Clip movie = SmallClip(1);
    WriteFile(moviePath, CameraMovie(movie));
    const Bytes precious = {'k', 'e', 'e', 'p'};
    // The file is made writable but not readable. A check for existing files that opens them for
    // reading would fail here and take the name for free, and the picture would then overwrite the
    // content.
    WriteFile(folder / "b.jpg", precious);
    ::chmod((folder / "b.jpg").c_str(), 0200);
    ::chmod(folder.Path().c_str(), 0777);

    // Root may read a file whatever its mode says, so the job has to run without that privilege.
    // The folder is opened to everyone so that it can still create b_1.jpg.
    const std::string result = RunUnprivileged([&]() -> std::string {
        // If the file can be read after all, the test would prove nothing, so it ends with a text
        // that fails the assertion below.
        if (::access((folder / "b.jpg").c_str(), R_OK) == 0) {
            return "b.jpg is still readable";
        }
        RecordingReporter quiet;
        ExtractFromMovie(moviePath, kPicturesOnly, quiet, {folder.Path().string()});
        return "done";
    });
    ASSERT_EQ(result, "done");
    ::chmod((folder / "b.jpg").c_str(), 0600);
    EXPECT_EQ(ReadFile(folder / "b.jpg"), precious);
    EXPECT_EQ(ReadFile(folder / "b_1.jpg"), movie.Frames[0]);
}

#endif
