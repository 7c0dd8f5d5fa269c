// The job when the world around it fails: folders that refuse writing, a
// sound file that is taken away or replaced between passes, a disk that
// fills, a movie that vanishes or becomes unreadable, names that try to leave
// the output folder. Real files in temporary folders; every refusal is made
// for real (a child that drops to an unprivileged user, since root ignores
// file modes), and each case first checks that its condition holds.

#include "engine/ExtractFromMovie.h"

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/MemoryException.h"
#include "moviemaker/Clip.h"
#include "moviemaker/MovieBuilder.h"
#include "support/ChildProcess.h"
#include "support/ExpectedWavHeader.h"
#include "support/FullDisk.h"
#include "support/OpenDescriptors.h"
#include "support/PictureName.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

constexpr ExtractionOptions kBoth{1, 1};
constexpr ExtractionOptions kPicturesOnly{1, 0};

// A completed job as one line, for a child to hand back.
std::string Describe(JobOutcome outcome, const RecordingReporter& reporter,
                     const JobSummary& summary) {
    if (outcome != JobOutcome::Completed) {
        return "refused";
    }
    return "completed, " + std::to_string(reporter.reports.size()) + " reports, " +
           std::to_string(summary.PicturesWritten) + " pictures, " +
           (summary.SoundFile.empty() ? "no sound file" : "sound file " + summary.SoundFile);
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void ExpectPictures(const TempFolder& folder, const Clip& clip, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(ReadFile(folder / PictureName("b", i)), clip.Frames[i]) << PictureName("b", i);
    }
    EXPECT_FALSE(fs::exists(folder / PictureName("b", count)));
}

} // namespace

TEST(ExtractFromMovieFaults, ReadOnlyOutputFolderGetsNothingAndNoError) {
    TempFolder movies;
    TempFolder out;
    const Clip clip = MakeClip(3, 16, 8);
    const std::string moviePath = movies / "b.mov";
    WriteFile(moviePath, CameraMovie(clip));
    ::chmod(movies.Path().c_str(), 0755);
    ::chmod(out.Path().c_str(), 0555);

    const std::string result = RunUnprivileged([&]() -> std::string {
        if (::access(out.Path().c_str(), W_OK) == 0 || ::access(moviePath.c_str(), R_OK) != 0) {
            return "condition not made: the folder is writable or the movie unreadable";
        }
        RecordingReporter reporter;
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, kBoth, reporter, {out.Path().string()}, &summary);
        return Describe(outcome, reporter, summary) + "\n" + summary.NotCreated.Message();
    });
    // Skipped without an error, but counted, with the first one's reason.
    const std::string where = out.Path().string();
    EXPECT_EQ(result, "completed, 4 reports, 0 pictures, no sound file\n3 pictures and 1 sound "
                      "file could not be created in " +
                          where + ".\nAccess to " + where + "/b.raw was denied.");
    EXPECT_TRUE(out.Names().empty());
}

TEST(ExtractFromMovieFaults, SoundFileHeldForTheWholeJob) {
    // The job holds b.raw open from its start to its end and appends through
    // its own descriptor: another opener is refused at every pass, and a name
    // taken away or replaced meanwhile never leads a write anywhere else.
    // Each change runs after the report with the given index, that is before
    // that pass searches.
    enum class End { File, Absent, Fifo };
    const Clip clip = MakeClip(4, 16, 8);
    const Bytes precious = {'k', 'e', 'e', 'p'};
    struct Change {
        std::size_t afterReport;
        std::function<void(const std::string& raw, const std::string& victim)> action;
    };
    static std::string seen; // what other openers met, in the child that runs the job
    const auto tryToOpen = [](const std::string& raw, auto&) {
        CFile other;
        CFileException error;
        seen +=
            other.Open(raw, CFile::modeRead, &error) ? "opened;" : error.GetErrorMessage() + ";";
    };
    const std::string refused = "A sharing violation occurred while accessing ";
    const struct {
        const char* name;
        std::vector<Change> changes;
        int refusals; // of another opener, each a sharing violation
        End end;
        Bytes sound; // what b.raw holds at the end when it is a file
    } cases[] = {
        {"another opener before passes 1, 3 and 5",
         {{0, tryToOpen}, {2, tryToOpen}, {4, tryToOpen}},
         3,
         End::File,
         clip.SoundOf({0, 1, 2, 3})},
        {"deleted before pass 2",
         {{1, [](const std::string& raw, auto&) { fs::remove(raw); }}},
         0,
         End::Absent,
         {}},
        {"deleted before pass 2, made again before pass 4",
         {{1, [](const std::string& raw, auto&) { fs::remove(raw); }},
          {3, [](const std::string& raw, auto&) { WriteFile(raw, {}); }}},
         0,
         End::File,
         {}},
        {"symbolic link to a file elsewhere",
         {{1,
           [](const std::string& raw, const std::string& victim) {
               fs::remove(raw);
               fs::create_symlink(victim, raw);
           }}},
         0,
         End::File,
         precious},
        {"hard link to a file elsewhere",
         {{1,
           [](const std::string& raw, const std::string& victim) {
               fs::remove(raw);
               fs::create_hard_link(victim, raw);
           }}},
         0,
         End::File,
         precious},
        {"named pipe",
         {{1,
           [](const std::string& raw, auto&) {
               fs::remove(raw);
               ::mkfifo(raw.c_str(), 0666);
           }}},
         0,
         End::Fifo,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder out;
        TempFolder elsewhere;
        const std::string moviePath = elsewhere / "b.mov";
        const std::string victim = elsewhere / "victim";
        const std::string raw = out / "b.raw";
        WriteFile(moviePath, CameraMovie(clip));
        WriteFile(victim, precious);

        const std::string result = RunInChild([&]() -> std::string {
            ::alarm(20); // a job that hangs on the planted file ends here
            RecordingReporter reporter;
            reporter.onReport = [&](std::size_t index) {
                for (const Change& change : c.changes) {
                    if (change.afterReport == index) {
                        change.action(raw, victim);
                    }
                }
            };
            JobSummary summary;
            const JobOutcome outcome =
                ExtractFromMovie(moviePath, kBoth, reporter, {out.Path().string()}, &summary);
            return Describe(outcome, reporter, summary) + "; " +
                   std::to_string(summary.SoundBytes) + " bytes; " + seen;
        });
        std::string expectedSeen;
        for (int i = 0; i < c.refusals; ++i) {
            expectedSeen += refused + raw + ".;";
        }
        EXPECT_EQ(result, "completed, 5 reports, 4 pictures, sound file " + raw + "; 32 bytes; " +
                              expectedSeen);
        ExpectPictures(out, clip, 4);
        EXPECT_EQ(ReadFile(victim), precious);
        EXPECT_EQ(elsewhere.Names(), (std::set<std::string>{"b.mov", "victim"}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(out / "b_1.raw")));
        switch (c.end) {
        case End::File:
            EXPECT_EQ(ReadFile(raw), c.sound);
            break;
        case End::Absent:
            EXPECT_FALSE(fs::exists(fs::symlink_status(raw)));
            break;
        case End::Fifo:
            EXPECT_TRUE(fs::is_fifo(raw));
            break;
        }
    }
}

// The sound a full disk left in path: a raw file's bytes, or a WAV file's
// samples after its header was read back and held against the file's length.
Bytes SoundLeft(const std::string& path, std::uint32_t wavRate) {
    const Bytes file = ReadFile(path);
    if (wavRate == 0) {
        return file;
    }
    if (file.size() < 44) {
        ADD_FAILURE() << path << " is shorter than its header";
        return {};
    }
    const auto field = [&](std::size_t at) {
        return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
               std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
    };
    const std::uint32_t riff = field(4);
    const std::uint32_t data = field(40);
    // The RIFF size covers the whole file; the data chunk is the file behind
    // the header, less the pad byte behind an odd count when the file has one.
    EXPECT_EQ(riff + 8u, file.size()) << path;
    EXPECT_TRUE(file.size() - 44 == data || (data % 2 != 0 && file.size() - 44 == data + 1u))
        << path << " holds " << file.size() << " bytes, its header counts " << data;
    // Every other field as a header of that count has it.
    const Bytes expected = ExpectedWavHeader(wavRate, data);
    EXPECT_TRUE(std::equal(file.begin() + 8, file.begin() + 40, expected.begin() + 8)) << path;
    return Bytes(file.begin() + 44,
                 file.begin() + 44 + std::min<std::size_t>(data, file.size() - 44));
}

TEST(ExtractFromMovieFaults, FullDiskNamesTheFileRemovesAPictureCutShortAndKeepsTheRest) {
    constexpr std::uint32_t kRaw = 0;
    constexpr std::uint32_t kWav = 8000;
    constexpr std::size_t kNoSoundFile = static_cast<std::size_t>(-1);
    const Clip smallSound = MakeClip(4, 16, 1024);
    const Clip bigFrames = MakeClip(4, 4096, 16);
    const Clip bigSound = MakeClip(4, 16, 16000); // all of it in the first buffer
    const Clip oddSound = MakeClip(3, 16, 7);
    const Clip fewBytes = MakeClip(4, 16, 8);
    const struct {
        const char* name;
        const Clip& clip;
        ExtractionOptions options;
        std::uint32_t wavRate;
        FullDisk full;
        std::string failing;    // the file the message names; empty: no failure
        std::size_t pictures;   // whole pictures that stay, the next one gone
        std::size_t soundBytes; // the sound that stays
    } cases[] = {
        // The buffered sound goes to the file at the end and stops at 2560
        // bytes, halfway through pass 3's sound; every picture fits.
        {"raw sound", smallSound, kBoth, kRaw, {.FileSizeLimit = 2560}, "b.raw", 4, 2560},
        // Frames of 4 KiB: pass 3's picture gets 2 KiB.
        {"inside a picture",
         bigFrames,
         kPicturesOnly,
         kRaw,
         {.FileSizeLimit = 2048},
         "b_2.jpg",
         2,
         kNoSoundFile},
        {"inside a picture, WAV sound",
         bigFrames,
         kBoth,
         kWav,
         {.FileSizeLimit = 2048},
         "b_2.jpg",
         2,
         32},
        // A 64 KiB filesystem: two frames of 7 pages fit, the third gets 2.
        {"inside a picture, small filesystem",
         MakeClip(4, 6 * 4096, 8),
         kPicturesOnly,
         kRaw,
         {.FilesystemBytes = 64 << 10},
         "b_2.jpg",
         2,
         kNoSoundFile},
        // The buffer's one flush is cut short at 16 KiB.
        {"inside the first sound buffer",
         bigSound,
         kBoth,
         kWav,
         {.FileSizeLimit = 16 << 10, .FromReport = kBeforeTheJob},
         "b.wav",
         4,
         (16 << 10) - 44},
        // The flush stops on an odd count; then the pad byte fails too.
        {"on an odd count",
         smallSound,
         kBoth,
         kWav,
         {.FileSizeLimit = 44 + 2555},
         "b.wav",
         4,
         2555},
        // Every sample reaches the disk; the pad byte alone does not.
        {"on the pad byte", oddSound, kBoth, kWav, {.FileSizeLimit = 44 + 21}, "b.wav", 3, 21},
        // The header is rewritten in place at the end: a file filled to the
        // limit still gets it.
        {"the header's rewrite at the limit",
         fewBytes,
         kBoth,
         kWav,
         {.FileSizeLimit = 44 + 32, .FromReport = kBeforeTheJob},
         "",
         4,
         32},
        // A WAV file that cannot get its first header says nothing true.
        {"inside the WAV header",
         fewBytes,
         kBoth,
         kWav,
         {.FileSizeLimit = 20, .FromReport = kBeforeTheJob},
         "b.wav",
         0,
         kNoSoundFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder movies;
        TempFolder out;
        TempFolder kept; // where a small filesystem's files are looked at
        const std::string moviePath = movies / "b.mov";
        WriteFile(moviePath, CameraMovie(c.clip));
        JobSettings settings{out.Path().string()};
        settings.WavRate = c.wavRate;

        const std::string result =
            JobOnFullDisk(moviePath, c.options, settings, c.full, kept.Path().string());
        if (result.rfind("unavailable", 0) == 0) {
            std::cout << c.name << ": skipped, " << result << "\n";
            continue;
        }
        EXPECT_EQ(result, c.failing.empty()
                              ? "no exception"
                              : "Disk full while accessing " + (out / c.failing) + ".");
        const TempFolder& seen = c.full.FilesystemBytes != 0 ? kept : out;
        std::set<std::string> names;
        for (std::size_t i = 0; i < c.pictures; ++i) {
            EXPECT_EQ(ReadFile(seen / PictureName("b", i)), c.clip.Frames[i]) << i;
            names.insert(PictureName("b", i));
        }
        const std::string sound = c.wavRate == 0 ? "b.raw" : "b.wav";
        if (c.soundBytes != kNoSoundFile) {
            const Bytes all = c.clip.Sound();
            EXPECT_EQ(SoundLeft(seen / sound, c.wavRate),
                      Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.soundBytes)));
            names.insert(sound);
        }
        // Nothing else: the picture cut short is gone.
        EXPECT_EQ(NamesIn(seen.Path().string()), names);
    }
}

TEST(ExtractFromMovieFaults, MovieCutShortDuringTheWalkNamesItAndKeepsWhatWasWritten) {
    // Another program cuts the movie after pass 1: the window must read on
    // and finds the bytes gone. Pass 1's picture stays, and its sound, still
    // in the job's buffer, reaches the sound file before the error leaves.
    TempFolder movies;
    TempFolder out;
    const Clip clip = MakeClip(4, 16, 8);
    const std::string moviePath = movies / "b.mov";
    const Bytes movie = CameraMovie(clip);
    WriteFile(moviePath, movie);
    const std::size_t firstPass = clip.Frames[0].size() + clip.SoundChunks[0].size();
    const std::size_t cutAt = movie.size() - (clip.Frames.size() - 1) * firstPass;

    RecordingReporter reporter;
    reporter.onReport = [&](std::size_t index) {
        if (index == 1) {
            fs::resize_file(moviePath, cutAt);
        }
    };
    std::string message;
    try {
        ExtractFromMovie(moviePath, kBoth, reporter, {out.Path().string(), 16});
    } catch (const CFileException& e) {
        message = e.GetErrorMessage();
    }
    EXPECT_EQ(message, "An attempt was made to access " + moviePath + " past its end.");
    ExpectPictures(out, clip, 1);
    EXPECT_EQ(ReadFile(out / "b.raw"), clip.SoundOf({0}));
}

TEST(ExtractFromMovieFaults, WavSoundCountsWhatItHoldsHoweverTheJobEnds) {
    // Odd sound pieces, so that the pad byte behind an odd chunk shows.
    const Clip clip = MakeClip(4, 16, 7);
    std::atomic<bool> stop{false};
    const struct {
        const char* name;
        std::size_t window;
        std::function<void(std::size_t, const std::string& movie)> onReport;
        std::string ending;
        Bytes sound;
    } cases[] = {
        {"completed", kPayloadWindowSize, {}, "completed", clip.SoundOf({0, 1, 2, 3})},
        {"stopped before pass 3", kPayloadWindowSize,
         [&](std::size_t index, auto&) { stop = index == 1; }, "stopped", clip.SoundOf({0, 1})},
        {"movie cut during pass 2", 16,
         [&](std::size_t index, const std::string& movie) {
             if (index == 1) {
                 fs::resize_file(movie, fs::file_size(movie) - 3 * (16 + 6 + 7));
             }
         },
         "failed", clip.SoundOf({0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder movies;
        TempFolder out;
        const std::string moviePath = movies / "b.mov";
        WriteFile(moviePath, CameraMovie(clip));
        stop = false;
        RecordingReporter reporter;
        if (c.onReport) {
            reporter.onReport = [&](std::size_t index) { c.onReport(index, moviePath); };
        }
        std::string ending;
        JobSettings settings{out.Path().string(), c.window, 8000, &stop};
        try {
            const JobOutcome outcome = ExtractFromMovie(moviePath, kBoth, reporter, settings);
            ending = outcome == JobOutcome::Stopped ? "stopped" : "completed";
        } catch (const CFileException&) {
            ending = "failed";
        }
        EXPECT_EQ(ending, c.ending);
        const Bytes pad = c.sound.size() % 2 != 0 ? Bytes{0} : Bytes{};
        EXPECT_EQ(ReadFile(out / "b.wav"),
                  Concat({ExpectedWavHeader(8000, static_cast<std::uint32_t>(c.sound.size())),
                          c.sound, pad}));
        EXPECT_FALSE(fs::exists(out / "b.raw"));
    }
}

TEST(ExtractFromMovieFaults, StopKeepsWholePicturesAndRemovesTheOneInHand) {
    // The stop comes during pass 2's report. A picture held by the window (3
    // MiB frames in a window of 4 MiB) is written whole before the job looks
    // again; one copied from the movie piece by piece (through a window of
    // 64 KiB) is cut short and removed.
    const Clip clip = MakeClip(3, 3 << 20, 8);
    TempFolder movies;
    const std::string moviePath = movies / "b.mov";
    WriteFile(moviePath, CameraMovie(clip));
    std::atomic<bool> stop{false};
    const struct {
        std::size_t window;
        std::size_t pictures;
        Bytes sound;
    } cases[] = {
        {std::size_t{4} << 20, 2, clip.SoundOf({0, 1})},
        {64 << 10, 1, clip.SoundOf({0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        TempFolder out;
        stop = false;
        RecordingReporter reporter;
        reporter.onReport = [&](std::size_t index) { stop = index == 1; };
        JobSummary summary;
        const JobOutcome outcome = ExtractFromMovie(
            moviePath, kBoth, reporter, {out.Path().string(), c.window, 0, &stop}, &summary);
        EXPECT_EQ(outcome, JobOutcome::Stopped);
        EXPECT_EQ(reporter.reports.size(), 2u);
        EXPECT_EQ(summary.PicturesWritten, static_cast<std::int64_t>(c.pictures));
        ExpectPictures(out, clip, c.pictures);
        EXPECT_EQ(ReadFile(out / "b.raw"), c.sound);
    }
}

TEST(ExtractFromMovieFaults, MovieGoneOrUnreadableWhenItsTurnComes) {
    TempFolder movies;
    TempFolder out;
    ::chmod(movies.Path().c_str(), 0755);
    const Clip clip = MakeClip(2, 16, 8);
    CFile holder;
    const struct {
        const char* name;
        std::function<void(const std::string&)> prepare;
        CFileException::Cause cause;
        std::string message; // %1: the movie's path as given
    } cases[] = {
        {"deleted after it was chosen", [](const std::string& path) { fs::remove(path); },
         CFileException::fileNotFound, "%1 was not found."},
        {"made unreadable", [](const std::string& path) { ::chmod(path.c_str(), 0); },
         CFileException::accessDenied, "Access to %1 was denied."},
        {"replaced by a named pipe",
         [](const std::string& path) {
             fs::remove(path);
             ::mkfifo(path.c_str(), 0666);
         },
         CFileException::notRegularFile, "%1 is not a regular file."},
        {"held by another opener",
         [&](const std::string& path) { holder.Open(path, CFile::modeRead); },
         CFileException::sharingViolation, "A sharing violation occurred while accessing %1."},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = movies / ("movie " + std::to_string(++serial) + ".mov");
        WriteFile(path, CameraMovie(clip));
        ::chmod(path.c_str(), 0644);
        c.prepare(path);

        const std::string result = RunUnprivileged([&]() -> std::string {
            ::alarm(20); // a job that waits on the named pipe ends here
            if (c.cause == CFileException::accessDenied && fs::is_regular_file(path) &&
                ::access(path.c_str(), R_OK) == 0) {
                return "condition not made: the movie is readable";
            }
            RecordingReporter reporter;
            try {
                ExtractFromMovie(path, kBoth, reporter, {out.Path().string()});
            } catch (const CFileException& e) {
                return std::to_string(e.m_cause) + " " + e.m_strFileName + ": " +
                       e.GetErrorMessage() + ", " + std::to_string(reporter.reports.size()) +
                       " reports";
            }
            return "no exception";
        });
        std::string message = c.message;
        message.replace(message.find("%1"), 2, path);
        EXPECT_EQ(result, std::to_string(c.cause) + " " + path + ": " + message + ", 0 reports");
        EXPECT_TRUE(out.Names().empty());
        holder.Close();
    }
}

TEST(ExtractFromMovieFaults, OutputNamesNeverLeaveTheOutputFolder) {
    // On POSIX only "/" separates; every other byte belongs to the name.
    const struct {
        std::string movie;
        std::set<std::string> outputs;
    } cases[] = {
        {"clip", {".jpg", "_1.jpg", ".raw"}},
        {"..mov", {"..jpg", "._1.jpg", "..raw"}},
        {"...mov", {"...jpg", ".._1.jpg", "...raw"}},
        {"....", {"....jpg", "..._1.jpg", "....raw"}},
        {"..\\..\\up.mov", {"..\\..\\up.jpg", "..\\..\\up_1.jpg", "..\\..\\up.raw"}},
        {"C:\\x.mov", {"C:\\x.jpg", "C:\\x_1.jpg", "C:\\x.raw"}},
        {"~.mov", {"~.jpg", "~_1.jpg", "~.raw"}},
        {"line\nbreak.mov", {"line\nbreak.jpg", "line\nbreak_1.jpg", "line\nbreak.raw"}},
    };
    const Clip clip = MakeClip(2, 16, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        TempFolder root;
        const std::string movies = root / "movies";
        const std::string out = root / "out";
        fs::create_directory(movies);
        fs::create_directory(out);
        const std::string moviePath = movies + "/" + c.movie;
        WriteFile(moviePath, CameraMovie(clip));

        RecordingReporter reporter;
        ASSERT_EQ(ExtractFromMovie(moviePath, kBoth, reporter, {out}), JobOutcome::Completed);
        EXPECT_EQ(root.Names(), (std::set<std::string>{"movies", "out"}));
        EXPECT_EQ(NamesIn(movies), std::set<std::string>{c.movie});
        EXPECT_EQ(NamesIn(out), c.outputs);
        EXPECT_EQ(ReadFile(moviePath), CameraMovie(clip));
    }
}

TEST(ExtractFromMovieFaults, MovieInTheOutputFolderUnderAnOutputNameStaysAsItWas) {
    const Clip clip = MakeClip(2, 16, 8);
    const struct {
        std::string movie;
        std::set<std::string> outputs;
    } cases[] = {
        {"m.jpg", {"m_1.jpg", "m_2.jpg", "m.raw"}},
        {"m.raw", {"m.jpg", "m_1.jpg", "m_1.raw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        TempFolder folder;
        const std::string moviePath = folder / c.movie;
        WriteFile(moviePath, CameraMovie(clip));
        RecordingReporter reporter;
        ASSERT_EQ(ExtractFromMovie(moviePath, kBoth, reporter, {folder.Path().string()}),
                  JobOutcome::Completed);
        std::set<std::string> expected = c.outputs;
        expected.insert(c.movie);
        EXPECT_EQ(folder.Names(), expected);
        EXPECT_EQ(ReadFile(moviePath), CameraMovie(clip));
    }
}

// A sound buffer that cannot be had ends the job before any output is made:
// no empty sound file stays behind.
TEST(ExtractFromMovieFaults, ASoundBufferThatCannotBeHadLeavesNoSoundFile) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer's allocator ignores the address space limit";
    }
    const TempFolder movies;
    const TempFolder out;
    const std::string moviePath = movies / "b.mov";
    WriteFile(moviePath, CameraMovie(MakeClip(2, 16, 7)));
    const std::string result = RunInChild([&]() -> std::string {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Room for what the job needs but its sound buffer of 1 GiB.
        const rlimit bounded{std::size_t{512} << 20, limit.rlim_max};
        if (::setrlimit(RLIMIT_AS, &bounded) != 0) {
            return "condition not made: no address space limit";
        }
        JobSettings settings;
        settings.OutputFolder = out.Path().string();
        settings.SoundBufferSize = std::size_t{1} << 30;
        RecordingReporter reporter;
        try {
            ExtractFromMovie(moviePath, {1, 1}, reporter, settings);
        } catch (const CMemoryException&) {
            return "out of memory";
        }
        return "completed";
    });
    ASSERT_EQ(result, "out of memory");
    EXPECT_EQ(out.Names(), std::set<std::string>{});
}
