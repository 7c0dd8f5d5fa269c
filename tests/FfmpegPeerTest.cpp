// ffmpeg as the peer: on the same movie it must take out the same pictures
// and the same sound as korvex-cli. That proves both that the builder writes
// real movies and that the engine reads them right.

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestMovieLayouts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string kCli = KORVEX_CLI_PATH;
const std::string kFfmpeg = FFMPEG_PATH;
const std::string kFfprobe = FFPROBE_PATH;

// A layout's movie written as movie.mov in a folder of its own.
struct MovieOnDisk {
    explicit MovieOnDisk(const TestMovieOptions& options)
        : movie(BuildTestMovie(options)), path(folder / "movie.mov") {
        WriteFile(path, movie.File);
    }

    const TestMovie movie;
    const TempFolder folder;
    const std::string path;
};

TEST(FfmpegPeer, TakesOutTheSamePicturesAndSound) {
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
        SCOPED_TRACE(layout.name);
        const MovieOnDisk written(layout.options);
        const TestMovie& movie = written.movie;
        const std::string& path = written.path;
        const TempFolder ours;
        const TempFolder theirs;

        const ProgramResult korvex = RunProgram(kCli, {"-q", "-o", ours.Path().string(), path});
        const ProgramResult ffmpeg =
            RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", path, "-map", "0:v",
                                 "-c:v", "copy", "-f", "image2", theirs / "%d.jpg", "-map", "0:a",
                                 "-c:a", "copy", "-f", "u8", theirs / "s.raw"});

        ASSERT_EQ(korvex.ExitCode, 0) << korvex.Err;
        ASSERT_EQ(ffmpeg.ExitCode, 0) << ffmpeg.Err;
        ASSERT_EQ(theirs.Names().size(), movie.Frames.size() + 1);
        ASSERT_EQ(ours.Names().size(), movie.Frames.size() + 1);
        for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
            const std::string ourName =
                i == 0 ? "movie.jpg" : "movie_" + std::to_string(i) + ".jpg";
            const auto picture = ReadFile(ours / ourName);
            EXPECT_EQ(picture, ReadFile(theirs / (std::to_string(i + 1) + ".jpg"))) << ourName;
            EXPECT_EQ(picture, movie.Frames[i]) << ourName;
        }
        const auto sound = ReadFile(ours / "movie.raw");
        EXPECT_EQ(sound, ReadFile(theirs / "s.raw"));
        EXPECT_EQ(sound, movie.Sound());
    }
}

// What ffprobe says of the first audio stream of a file: codec, channels and
// rate, one "key=value" a line.
std::string AudioStream(const std::string& path) {
    const ProgramResult probe =
        RunProgram(kFfprobe, {"-v", "error", "-select_streams", "a:0", "-show_entries",
                              "stream=codec_name,channels,sample_rate", "-of",
                              "default=noprint_wrappers=1", path});
    EXPECT_EQ(probe.ExitCode, 0) << probe.Err;
    return probe.Out;
}

TEST(FfmpegPeer, PlaysOurWavFileAsTheMoviesOwnSound) {
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
        SCOPED_TRACE(layout.name);
        const MovieOnDisk written(layout.options);
        const TestMovie& movie = written.movie;
        const std::string& path = written.path;

        const ProgramResult korvex = RunProgram(kCli, {"-q", "-sw", path});
        ASSERT_EQ(korvex.ExitCode, 0) << korvex.Err;
        const std::string wav = written.folder / "movie.wav";

        // The movie's sound track and our file, as ffmpeg reads each.
        const std::string expected =
            "codec_name=pcm_u8\nsample_rate=" + std::to_string(layout.options.SoundRate) +
            "\nchannels=1\n";
        EXPECT_EQ(AudioStream(wav), expected);
        EXPECT_EQ(AudioStream(path), expected);
        const ProgramResult decoded =
            RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", wav, "-map", "0:a", "-f",
                                 "u8", written.folder / "ours.u8"});
        const ProgramResult theirs =
            RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a", "-f",
                                 "u8", written.folder / "theirs.u8"});
        ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
        ASSERT_EQ(theirs.ExitCode, 0) << theirs.Err;
        const auto samples = ReadFile(written.folder / "ours.u8");
        EXPECT_EQ(samples, ReadFile(written.folder / "theirs.u8"));
        EXPECT_EQ(samples, movie.Sound());
    }
}

// Where frame i of the movie starts in its file: the media data's payload
// follows its 8-byte header at V + 102.
std::size_t FrameStart(const TestMovie& movie, std::size_t i) {
    std::size_t at = movie.V + 110u;
    for (std::size_t j = 0; j < i; ++j) {
        at += movie.Frames[j].size() + movie.SoundChunks[j].size();
    }
    return at;
}

Bytes Prefix(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// One field of ffprobe's report on the first stream of a kind ("v" or "a").
std::string StreamFields(const std::string& path, const std::string& kind,
                         const std::string& fields) {
    const ProgramResult probe =
        RunProgram(kFfprobe, {"-v", "error", "-select_streams", kind + ":0", "-show_entries",
                              "stream=" + fields, "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(probe.ExitCode, 0) << probe.Err;
    return probe.Out;
}

// A movie that ffmpeg refuses (its index zeroed, or cut off while recording)
// comes back from --repair as one ffmpeg plays: one MJPEG stream at the
// healthy neighbour's frame rate holding the whole frames, one pcm_u8 mono
// stream at its sound rate holding what korvex-cli -s takes out of the
// broken movie. The broken movie and the neighbour stay as they were.
TEST(FfmpegPeer, PlaysTheRepairOfABrokenMovie) {
    struct Damage {
        const char* name;
        std::function<Bytes(const TestMovie&)> make;
        std::size_t wholeFrames; // 0: all of them
    };
    const std::vector<Damage> damages = {
        {"index zeroed",
         [](const TestMovie& m) {
             Bytes file = m.File;
             const std::size_t moov = FrameStart(m, m.Frames.size());
             std::fill(file.begin() + static_cast<std::ptrdiff_t>(moov), file.end(), 0);
             return file;
         },
         0},
        {"cut inside the fourth frame",
         [](const TestMovie& m) {
             return Prefix(m.File, FrameStart(m, 3) + m.Frames[3].size() / 2);
         },
         3},
        {"cut inside the fourth sound chunk",
         [](const TestMovie& m) {
             return Prefix(m.File,
                           FrameStart(m, 3) + m.Frames[3].size() + m.SoundChunks[3].size() / 2);
         },
         4},
        {"cut right after the fourth frame",
         [](const TestMovie& m) { return Prefix(m.File, FrameStart(m, 3) + m.Frames[3].size()); },
         4},
    };
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
        if (layout.options.Frames < 4) {
            continue; // room for the damages
        }
        const TestMovie movie = BuildTestMovie(layout.options);
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(layout.name) + ", " + damage.name);
            if (layout.options.MovieAtomFirst && std::string(damage.name) == "index zeroed") {
                continue; // the index in front is no part of the media data to cut
            }
            const TempFolder folder;
            const std::string reference = folder / "P1010001.MOV";
            const std::string broken = folder / "P1010002.MOV";
            WriteFile(reference, movie.File);
            const Bytes brokenBytes = damage.make(movie);
            WriteFile(broken, brokenBytes);
            // With the index in front, the description survives the cut
            // and gives the rates itself.
            const bool ownRates = layout.options.MovieAtomFirst;
            if (!ownRates) {
                ASSERT_NE(RunProgram(kFfprobe, {"-v", "error", broken}).ExitCode, 0);
            }

            const ProgramResult repair = RunProgram(kCli, {"-q", "--repair", broken});
            ASSERT_EQ(repair.ExitCode, 0) << repair.Err;
            const std::size_t frames =
                damage.wholeFrames == 0 ? movie.Frames.size() : damage.wholeFrames;
            const std::string fps = std::to_string(layout.options.FramesPerSecond);
            const std::string rate = std::to_string(layout.options.SoundRate);
            EXPECT_EQ(repair.Out, "P1010002.MOV\tP1010002_repaired.mov\t" + std::to_string(frames) +
                                      " frames\t" + fps + " fps\t" + rate + " Hz\n");
            EXPECT_EQ(repair.Err,
                      ownRates ? ""
                               : broken + ": the rates are taken from P1010001.MOV beside it.\n");
            const std::string repaired = folder / "P1010002_repaired.mov";

            EXPECT_EQ(StreamFields(repaired, "v", "codec_name,r_frame_rate,nb_frames"),
                      "codec_name=mjpeg\nr_frame_rate=" + fps +
                          "/1\nnb_frames=" + std::to_string(frames) + "\n");
            EXPECT_EQ(StreamFields(repaired, "a", "codec_name,sample_rate,channels"),
                      "codec_name=pcm_u8\nsample_rate=" + rate + "\nchannels=1\n");
            const ProgramResult streams = RunProgram(
                kFfprobe, {"-v", "error", "-show_entries", "stream=index", "-of", "csv", repaired});
            EXPECT_EQ(streams.Out, "stream,0\nstream,1\n");
            const ProgramResult play =
                RunProgram(kFfmpeg, {"-nostdin", "-v", "error", "-i", repaired, "-f", "null", "-"});
            EXPECT_EQ(play.ExitCode, 0);
            EXPECT_EQ(play.Err, "");

            const TempFolder theirs;
            const TempFolder ours;
            const ProgramResult copy =
                RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", repaired, "-map",
                                     "0:v", "-c:v", "copy", "-f", "image2", theirs / "%d.jpg",
                                     "-map", "0:a", "-c:a", "copy", "-f", "u8", theirs / "s.raw"});
            ASSERT_EQ(copy.ExitCode, 0) << copy.Err;
            ASSERT_EQ(theirs.Names().size(), frames + 1);
            for (std::size_t i = 0; i < frames; ++i) {
                EXPECT_EQ(ReadFile(theirs / (std::to_string(i + 1) + ".jpg")), movie.Frames[i])
                    << "frame " << i + 1;
            }
            const ProgramResult sound =
                RunProgram(kCli, {"-q", "-s", "-o", ours.Path().string(), broken});
            ASSERT_EQ(sound.ExitCode, 0) << sound.Err;
            EXPECT_EQ(ReadFile(theirs / "s.raw"), ReadFile(ours / "P1010002.raw"));

            EXPECT_EQ(ReadFile(broken), brokenBytes);
            EXPECT_EQ(ReadFile(reference), movie.File);
        }
    }
}

} // namespace
