// ffmpeg as the peer: on the same movie it must take out the same pictures
// and the same sound as korvex-cli. That proves both that the builder writes
// real movies and that the engine reads them right.

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestMovie.h"

#include <gtest/gtest.h>

namespace {

const std::string kCli = KORVEX_CLI_PATH;
const std::string kFfmpeg = FFMPEG_PATH;
const std::string kFfprobe = FFPROBE_PATH;

struct Layout {
    const char* name;
    TestMovieOptions options;
};

std::vector<Layout> Layouts() {
    std::vector<Layout> layouts(4);
    layouts[0] = {"camera defaults", {}};
    layouts[0].options.Frames = 5;
    layouts[1] = {"movie atom first, markers behind the media data", {}};
    layouts[1].options.Frames = 4;
    layouts[1].options.MovieAtomFirst = true;
    layouts[1].options.BytesAfterMedia = 64;
    // 11025 Hz at 30 frames a second: sound chunks of 367 and 368 samples.
    layouts[2] = {"320x240 pictures with detail, uneven sound chunks", {}};
    layouts[2].options.Frames = 12;
    layouts[2].options.Picture = {320, 240, 85, 8};
    layouts[2].options.FramesPerSecond = 30;
    layouts[2].options.SoundRate = 11025;
    layouts[2].options.V = 1000;
    // 3 frames at 10 a second: 3307 samples, an odd count that RIFF pads.
    layouts[3] = {"22050 Hz at 10 frames a second, an odd number of samples", {}};
    layouts[3].options.Frames = 3;
    layouts[3].options.FramesPerSecond = 10;
    layouts[3].options.SoundRate = 22050;
    return layouts;
}

TEST(FfmpegPeer, TakesOutTheSamePicturesAndSound) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const TestMovie movie = BuildTestMovie(layout.options);
        const TempFolder folder;
        const std::string path = folder / "movie.mov";
        WriteFile(path, movie.File);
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
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const TestMovie movie = BuildTestMovie(layout.options);
        const TempFolder folder;
        const std::string path = folder / "movie.mov";
        WriteFile(path, movie.File);

        const ProgramResult korvex = RunProgram(kCli, {"-q", "-sw", path});
        ASSERT_EQ(korvex.ExitCode, 0) << korvex.Err;
        const std::string wav = folder / "movie.wav";

        // The movie's sound track and our file, as ffmpeg reads each.
        const std::string expected =
            "codec_name=pcm_u8\nsample_rate=" + std::to_string(layout.options.SoundRate) +
            "\nchannels=1\n";
        EXPECT_EQ(AudioStream(wav), expected);
        EXPECT_EQ(AudioStream(path), expected);
        const ProgramResult decoded =
            RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", wav, "-map", "0:a", "-f",
                                 "u8", folder / "ours.u8"});
        const ProgramResult theirs =
            RunProgram(kFfmpeg, {"-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a", "-f",
                                 "u8", folder / "theirs.u8"});
        ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
        ASSERT_EQ(theirs.ExitCode, 0) << theirs.Err;
        const auto samples = ReadFile(folder / "ours.u8");
        EXPECT_EQ(samples, ReadFile(folder / "theirs.u8"));
        EXPECT_EQ(samples, movie.Sound());
    }
}

} // namespace
