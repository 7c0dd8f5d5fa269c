// ffmpeg as the peer: on the same movie it must take out the same pictures
// and the same sound as korvex-cli. That proves both that the builder writes
// real movies and that the engine reads them right. The repaired movies are
// played by GStreamer (qtdemux, jpegdec) as well, a second reader with rules
// of its own.

#include "support/ChildProcess.h"
#include "support/MovieIndex.h"
#include "support/TempFolder.h"
#include "support/TestMovieLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

// A layout shows as its name in the test's name and in failures.
void PrintTo(const TestMovieLayout& layout, std::ostream* out) {
    *out << layout.name;
}

namespace {

const std::string kCli = KORVEX_CLI_PATH;
const std::string kFfmpeg = FFMPEG_PATH;
const std::string kFfprobe = FFPROBE_PATH;
const std::string kGstLaunch = GST_LAUNCH_PATH;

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

// What a peer takes out of a movie: its frames as they are stored, its sound
// as 8-bit samples and, for GStreamer, how many frames jpegdec decoded.
struct PeerReading {
    std::vector<Bytes> Frames;
    Bytes Sound;
    std::size_t Decoded = 0;
};

// The files of folder whose names start with prefix, in name order.
std::vector<Bytes> FilesNamed(const TempFolder& folder, const std::string& prefix) {
    std::vector<Bytes> files;
    for (const std::string& name : folder.Names()) {
        if (name.rfind(prefix, 0) == 0) {
            files.push_back(ReadFile(folder / name));
        }
    }
    return files;
}

// ffmpeg: both streams copied out as they are and, in the same run, the
// whole movie decoded, which must pass without a word.
PeerReading FfmpegReading(const std::string& movie) {
    const TempFolder out;
    const ProgramResult run = RunProgram(
        kFfmpeg, {"-nostdin",    "-loglevel", "error", "-i",   movie,    "-map",
                  "0:v",         "-c:v",      "copy",  "-f",   "image2", out / "f%05d.jpg",
                  "-map",        "0:a",       "-c:a",  "copy", "-f",     "u8",
                  out / "s.raw", "-map",      "0",     "-f",   "null",   "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    PeerReading reading;
    reading.Frames = FilesNamed(out, "f");
    if (out.Names().contains("s.raw")) {
        reading.Sound = ReadFile(out / "s.raw");
    }
    return reading;
}

// GStreamer: qtdemux's video samples both written as they are and decoded by
// jpegdec, each decoded frame to a file of its own; its sound samples as
// they are. The pipeline must end without an error or a warning.
PeerReading GstreamerReading(const std::string& movie) {
    const TempFolder out;
    const ProgramResult run = RunProgram(kGstLaunch, {"-q",
                                                      "filesrc",
                                                      "location=" + movie,
                                                      "!",
                                                      "qtdemux",
                                                      "name=demux",
                                                      "demux.video_0",
                                                      "!",
                                                      "queue",
                                                      "!",
                                                      "tee",
                                                      "name=frames",
                                                      "frames.",
                                                      "!",
                                                      "queue",
                                                      "!",
                                                      "multifilesink",
                                                      "location=" + out / "f%05d.jpg",
                                                      "frames.",
                                                      "!",
                                                      "queue",
                                                      "!",
                                                      "jpegdec",
                                                      "!",
                                                      "multifilesink",
                                                      "location=" + out / "d%05d.raw",
                                                      "demux.audio_0",
                                                      "!",
                                                      "queue",
                                                      "!",
                                                      "filesink",
                                                      "location=" + out / "s.raw"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out + run.Err, "");
    PeerReading reading;
    reading.Frames = FilesNamed(out, "f");
    reading.Decoded = FilesNamed(out, "d").size();
    if (out.Names().contains("s.raw")) {
        reading.Sound = ReadFile(out / "s.raw");
    }
    return reading;
}

void ExpectFrames(const std::vector<Bytes>& frames, const std::vector<Bytes>& expected,
                  const char* peer) {
    ASSERT_EQ(frames.size(), expected.size()) << peer;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i] == expected[i]) << peer << ": frame " << i + 1 << " differs";
    }
}

// What the rates make of a count: units of a second, in the movie time of
// 600 a second that the movie and track headers use; either rounding holds.
void ExpectMovieTime(std::uint32_t movieTime, std::uint64_t units, std::uint64_t perSecond,
                     const char* what) {
    const std::uint64_t floor = units * 600 / perSecond;
    const std::uint64_t ceil = (units * 600 + perSecond - 1) / perSecond;
    EXPECT_TRUE(movieTime == floor || movieTime == ceil)
        << what << ": " << movieTime << " in movie time for " << units << " / " << perSecond;
}

// A movie that both peers must play as holding exactly frames and sound at
// fps and rate: each frame as it was made (the last whole one included) and
// decoded by GStreamer without an error, the same sound from both, and
// durations that agree with the counts: the movie's, as ffprobe reads it and
// as its header holds it; each stream's media duration (ffprobe); each
// track header's (read plainly from the file: ffprobe does not show it).
void ExpectPeersPlay(const std::string& label, const std::string& movie,
                     const std::vector<Bytes>& frames, const Bytes& sound, int fps, int rate) {
    const PeerReading ffmpeg = FfmpegReading(movie);
    const PeerReading gstreamer = GstreamerReading(movie);
    ExpectFrames(ffmpeg.Frames, frames, "ffmpeg");
    ExpectFrames(gstreamer.Frames, frames, "GStreamer");
    EXPECT_EQ(gstreamer.Decoded, frames.size());
    EXPECT_EQ(gstreamer.Sound.size(), ffmpeg.Sound.size());
    EXPECT_TRUE(ffmpeg.Sound == sound) << "ffmpeg's sound differs";
    EXPECT_TRUE(gstreamer.Sound == sound) << "GStreamer's sound differs";
    ::testing::Test::RecordProperty(
        "peers: " + label, "ffmpeg " + std::to_string(ffmpeg.Frames.size()) + " frames, " +
                               std::to_string(ffmpeg.Sound.size()) + " sound bytes; GStreamer " +
                               std::to_string(gstreamer.Frames.size()) + " frames (" +
                               std::to_string(gstreamer.Decoded) + " decoded), " +
                               std::to_string(gstreamer.Sound.size()) + " sound bytes");

    // The two streams, their kinds, rates, media durations and counts, and
    // the movie's duration, in one reading.
    const ProgramResult probe =
        RunProgram(kFfprobe, {"-v", "error", "-show_entries",
                              "stream=index,codec_name,time_base,duration_ts,nb_frames,sample_"
                              "rate,channels:format=duration",
                              "-of", "default=noprint_wrappers=1", movie});
    EXPECT_EQ(probe.ExitCode, 0) << probe.Err;
    const std::size_t movieDuration = probe.Out.rfind("duration=");
    ASSERT_NE(movieDuration, std::string::npos) << probe.Out;
    const std::string n = std::to_string(frames.size());
    const std::string samples = std::to_string(sound.size());
    EXPECT_EQ(probe.Out.substr(0, movieDuration),
              "index=0\ncodec_name=mjpeg\ntime_base=1/" + std::to_string(fps) +
                  "\nduration_ts=" + n + "\nnb_frames=" + n +
                  "\nindex=1\ncodec_name=pcm_u8\nsample_rate=" + std::to_string(rate) +
                  "\nchannels=1\ntime_base=1/" + std::to_string(rate) + "\nduration_ts=" + samples +
                  "\nnb_frames=" + samples + "\n");
    const double seconds = std::max(static_cast<double>(frames.size()) / fps,
                                    static_cast<double>(sound.size()) / rate);
    EXPECT_NEAR(std::stod(probe.Out.substr(movieDuration + 9)), seconds, 1.0 / 600);

    const Bytes file = ReadFile(movie);
    const std::vector<AtomSpan> top = AtomRun(file, 0, file.size());
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back().End, file.size()) << "the top-level atoms do not add up to the file";
    const auto isMoov = [](const AtomSpan& atom) { return atom.Type == "moov"; };
    ASSERT_EQ(std::count_if(top.begin(), top.end(), isMoov), 1);
    const MovieIndex index = ReadMovieIndex(file, *std::find_if(top.begin(), top.end(), isMoov));
    ASSERT_EQ(index.Tracks.size(), 2u);
    EXPECT_EQ(index.TimeScale, 600u);
    ExpectMovieTime(index.Tracks[0].TrackDuration, frames.size(), static_cast<std::uint64_t>(fps),
                    "video track");
    ExpectMovieTime(index.Tracks[1].TrackDuration, sound.size(), static_cast<std::uint64_t>(rate),
                    "sound track");
    EXPECT_EQ(index.Duration,
              std::max(index.Tracks[0].TrackDuration, index.Tracks[1].TrackDuration));
}

// The movies the repair is tried on: every layout with room for the
// damages, and one whose sound holds FF D8 FF, which only looks like a frame.
std::vector<TestMovieLayout> RepairLayouts() {
    std::vector<TestMovieLayout> layouts;
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
        if (layout.options.Frames >= 4) {
            layouts.push_back(layout);
        }
    }
    TestMovieLayout loud{"five frames, sound holding FF D8 FF", {}};
    loud.options.Frames = 5;
    loud.options.FrameStartInSound = true;
    layouts.push_back(loud);
    return layouts;
}

// A movie that ffmpeg refuses (its index zeroed or cut away, or the movie cut
// off while recording) comes back from --repair as one that ffmpeg and
// GStreamer both play: the whole frames of the movie as it was made, its
// own sound chunks up to the cut, at the healthy neighbour's rates (or its
// own, where its index in front survives). Sound that holds FF D8 FF stays
// sound. The broken movie and the neighbour stay as they were.
class FfmpegPeerRepair : public ::testing::TestWithParam<TestMovieLayout> {};

TEST_P(FfmpegPeerRepair, PlaysTheRepairOfABrokenMovie) {
    struct Damage {
        const char* name;
        bool indexBehind; // only for a movie whose index lies behind the media data
        std::function<Bytes(const TestMovie&)> make;
        std::size_t wholeFrames; // 0: all of them
        // The sound the repair keeps: the chunks behind the whole frames, but
        // for the last, which the cut may shorten.
        std::function<Bytes(const TestMovie&)> sound;
    };
    const auto moovStart = [](const TestMovie& m) {
        const std::vector<AtomSpan> top = AtomRun(m.File, 0, m.File.size());
        return static_cast<std::size_t>(top.back().Start);
    };
    const auto allSound = [](const TestMovie& m) { return m.Sound(); };
    const std::vector<Damage> damages = {
        {"index zeroed", true,
         [&](const TestMovie& m) {
             Bytes file = m.File;
             std::fill(file.begin() + static_cast<std::ptrdiff_t>(moovStart(m)), file.end(), 0);
             return file;
         },
         0, allSound},
        {"index cut away", true, [&](const TestMovie& m) { return Prefix(m.File, moovStart(m)); },
         0, allSound},
        {"cut inside the fourth frame", false,
         [](const TestMovie& m) {
             return Prefix(m.File, FrameStart(m, 3) + m.Frames[3].size() / 2);
         },
         3,
         [](const TestMovie& m) {
             return m.SoundOf({0, 1, 2});
         }},
        {"cut inside the fourth sound chunk", false,
         [](const TestMovie& m) {
             return Prefix(m.File,
                           FrameStart(m, 3) + m.Frames[3].size() + m.SoundChunks[3].size() / 2);
         },
         4,
         [](const TestMovie& m) {
             return Concat(
                 {m.SoundOf({0, 1, 2}), Prefix(m.SoundChunks[3], m.SoundChunks[3].size() / 2)});
         }},
        {"cut right after the fourth frame", false,
         [](const TestMovie& m) { return Prefix(m.File, FrameStart(m, 3) + m.Frames[3].size()); },
         4,
         [](const TestMovie& m) {
             return m.SoundOf({0, 1, 2});
         }},
    };
    const TestMovieLayout& layout = GetParam();
    const TestMovie movie = BuildTestMovie(layout.options);
    const int fps = layout.options.FramesPerSecond;
    const int rate = layout.options.SoundRate;
    if (layout.options.FrameStartInSound) {
        // What the repairs are held to is what both peers read in the
        // intact movie, FF D8 FF in its sound and all.
        SCOPED_TRACE("intact");
        const TempFolder folder;
        WriteFile(folder / "intact.mov", movie.File);
        ExpectPeersPlay("intact", folder / "intact.mov", movie.Frames, movie.Sound(), fps, rate);
    }
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        if (layout.options.MovieAtomFirst && damage.indexBehind) {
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
        EXPECT_EQ(repair.Out, "P1010002.MOV\tP1010002_repaired.mov\t" + std::to_string(frames) +
                                  " frames\t" + std::to_string(fps) + " fps\t" +
                                  std::to_string(rate) + " Hz\n");
        EXPECT_EQ(repair.Err,
                  ownRates ? "" : broken + ": the rates are taken from P1010001.MOV beside it.\n");
        ExpectPeersPlay(
            damage.name, folder / "P1010002_repaired.mov",
            std::vector<Bytes>(movie.Frames.begin(),
                               movie.Frames.begin() + static_cast<std::ptrdiff_t>(frames)),
            damage.sound(movie), fps, rate);

        EXPECT_EQ(ReadFile(broken), brokenBytes);
        EXPECT_EQ(ReadFile(reference), movie.File);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FfmpegPeerRepair, ::testing::ValuesIn(RepairLayouts()),
                         [](const ::testing::TestParamInfo<TestMovieLayout>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

// The scene of a card after a disk check: a healthy P1010001.MOV beside
// FILE0001.CHK, a cut copy of another movie of the same frame size and mode.
// Repaired by its own name in its own folder, it plays in both peers up to
// its last whole frame, at the neighbour's rates.
TEST(FfmpegPeer, PlaysTheRepairOfACutMovieSavedByADiskCheck) {
    TestMovieOptions healthy;
    healthy.Frames = 3;
    healthy.FramesPerSecond = 10;
    healthy.SoundRate = 11025;
    healthy.Picture = {160, 120, 85, 0};
    TestMovieOptions other = healthy;
    other.Frames = 7;
    other.Picture.Detail = 8;
    const TestMovie neighbour = BuildTestMovie(healthy);
    const TestMovie movie = BuildTestMovie(other);
    const TempFolder folder;
    WriteFile(folder / "P1010001.MOV", neighbour.File);
    WriteFile(folder / "FILE0001.CHK", Prefix(movie.File, FrameStart(movie, 5) + 100));

    ProgramOptions here;
    here.WorkingFolder = folder.Path().string();
    const ProgramResult repair = RunProgram(kCli, {"--repair", "FILE0001.CHK"}, here);
    ASSERT_EQ(repair.ExitCode, 0) << repair.Err;
    EXPECT_EQ(repair.Out, "FILE0001.CHK\tFILE0001_repaired.mov\t5 frames\t10 fps\t11025 Hz\n");
    EXPECT_EQ(repair.Err, "FILE0001.CHK: the rates are taken from P1010001.MOV beside it.\n");
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"FILE0001.CHK", "FILE0001_repaired.mov", "P1010001.MOV"}));
    ExpectPeersPlay("FILE0001.CHK", folder / "FILE0001_repaired.mov",
                    std::vector<Bytes>(movie.Frames.begin(), movie.Frames.begin() + 5),
                    movie.SoundOf({0, 1, 2, 3, 4}), 10, 11025);
}

} // namespace

namespace {

// One damage of the sweep: what it does to the movie's file.
struct Damage {
    std::string Name;
    Bytes File;
};

// The sizes of every atom in the file that players read: the top-level
// ones and, inside the index, those of its containers' children.
std::vector<AtomSpan> SizedAtoms(const Bytes& file) {
    std::vector<AtomSpan> atoms;
    const std::set<std::string> containers = {"moov", "trak", "mdia", "minf", "stbl", "dinf"};
    std::function<void(std::uint64_t, std::uint64_t)> add = [&](std::uint64_t begin,
                                                                std::uint64_t end) {
        for (const AtomSpan& atom : AtomRun(file, begin, end)) {
            atoms.push_back(atom);
            if (containers.contains(atom.Type)) {
                add(atom.Body, atom.End);
            }
        }
    };
    add(0, file.size());
    return atoms;
}

// The damages a cut or damaged recording leaves, each at every place it can
// be: a region zeroed (each top-level atom, the media data's header alone,
// the first 512 and 4096 bytes), random bytes over the index, one bit
// flipped in each size field of the layout (V among them) and of the index,
// the file cut at each atom boundary and inside a frame, and the last
// cluster of a cut filled up with another movie's bytes, as a disk check
// saves it.
std::vector<Damage> Damages(const TestMovie& movie, const TestMovie& other) {
    const Bytes& file = movie.File;
    std::vector<Damage> damages;
    const auto changed = [&](std::string name, const std::function<void(Bytes&)>& change) {
        Bytes damaged = file;
        change(damaged);
        damages.push_back({std::move(name), std::move(damaged)});
    };
    const auto zero = [&](std::string name, std::size_t from, std::size_t to) {
        changed(std::move(name), [&](Bytes& f) {
            std::fill(f.begin() + static_cast<std::ptrdiff_t>(from),
                      f.begin() + static_cast<std::ptrdiff_t>(std::min(to, f.size())), 0);
        });
    };
    const std::vector<AtomSpan> top = AtomRun(file, 0, file.size());
    for (const AtomSpan& atom : top) {
        zero(atom.Type + " atom zeroed", atom.Start, atom.End);
        if (atom.Type == "mdat") {
            zero("mdat header zeroed", atom.Start, atom.Body);
        }
        damages.push_back({"cut behind the " + atom.Type + " atom",
                           Prefix(file, static_cast<std::size_t>(atom.End))});
    }
    zero("first 512 bytes zeroed", 0, 512);
    zero("first 4096 bytes zeroed", 0, 4096);
    for (const AtomSpan& atom : top) {
        if (atom.Type == "moov") {
            changed("random bytes over the index", [&](Bytes& f) {
                std::mt19937 random(11);
                for (std::uint64_t i = atom.Start; i < atom.End; ++i) {
                    f[i] = static_cast<unsigned char>(random());
                }
            });
        }
    }
    for (const AtomSpan& atom : SizedAtoms(file)) {
        const auto at = static_cast<std::size_t>(atom.Start);
        changed("a bit flipped in the " + atom.Type + " size at " + std::to_string(at),
                [&](Bytes& f) { f[at + 3] ^= 0x10; });
        if (atom.Type == "moov" || atom.Type == "mdat") {
            changed("the high bit flipped in the " + atom.Type + " size",
                    [&](Bytes& f) { f[at] ^= 0x40; });
        }
    }
    changed("a bit flipped in V's low byte", [](Bytes& f) { f[95] ^= 0x10; });
    changed("a bit flipped in V's high byte", [](Bytes& f) { f[94] ^= 0x10; });
    const std::size_t cut = FrameStart(movie, 6) + movie.Frames[6].size() / 2;
    damages.push_back({"cut inside the seventh frame", Prefix(file, cut)});
    // Cut inside the tenth frame, the cluster filled up from the same place
    // inside a frame of another movie, whose sound has another rate: the
    // frame cut off runs on into the other's, a mixed frame, and its sound
    // breaks the movie's rhythm.
    const std::size_t inFrame = movie.Frames[9].size() / 2;
    const std::size_t padded = (FrameStart(movie, 9) + inFrame) / 32768 * 32768 + 32768;
    const std::size_t from = FrameStart(other, 3) + inFrame;
    damages.push_back({"the last cluster filled up with another movie",
                       Concat({Prefix(file, FrameStart(movie, 9) + inFrame),
                               Bytes(other.File.begin() + static_cast<std::ptrdiff_t>(from),
                                     other.File.begin() +
                                         static_cast<std::ptrdiff_t>(
                                             from + padded - FrameStart(movie, 9) - inFrame))})});
    return damages;
}

// The frames a reading of the file's index lists, each its bytes; throws
// where sizes or counts do not add up.
std::vector<Bytes> IndexedFrames(const Bytes& file) {
    const std::vector<AtomSpan> top = AtomRun(file, 0, file.size());
    if (top.empty() || top.back().End != file.size()) {
        throw std::runtime_error("the top-level atoms do not fill the file");
    }
    const auto moov =
        std::find_if(top.begin(), top.end(), [](const AtomSpan& a) { return a.Type == "moov"; });
    if (moov == top.end()) {
        throw std::runtime_error("no index");
    }
    std::vector<Bytes> frames;
    for (const TrackIndex& track : ReadMovieIndex(file, *moov).Tracks) {
        if (track.Kind != "vide") {
            continue;
        }
        for (const auto& [offset, size] : track.Chunks) {
            if (offset + size > file.size()) {
                throw std::runtime_error("a frame beyond the file");
            }
            frames.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                file.begin() + static_cast<std::ptrdiff_t>(offset + size));
        }
    }
    return frames;
}

// The file as players see it: the bodies of "free" atoms, which they pass
// over, zeroed.
Bytes AsPlayed(Bytes file) {
    for (const AtomSpan& atom : AtomRun(file, 0, file.size())) {
        if (atom.Type == "free") {
            std::fill(file.begin() + static_cast<std::ptrdiff_t>(atom.Body),
                      file.begin() + static_cast<std::ptrdiff_t>(atom.End), 0);
        }
    }
    return file;
}

} // namespace

// Every damage, each at every place, over a movie with its index behind the
// media data and one with it in front, repaired by the real korvex-cli beside
// a healthy movie of the same mode: exit 0 means every frame the damage left
// intact is back, and no other (read plainly from the repaired movie's index,
// MovieIndex), and ffmpeg and GStreamer both play it, or, for "nothing to repair", the
// movie itself plays in both; any other exit leaves no file. The counts of
// each result go to the test's record.
TEST(FfmpegPeer, RepairsEveryDamageOfTheSweepOrSaysWhy) {
    TestMovieOptions options;
    options.Frames = 12;
    options.Picture = {160, 120, 85, 8};
    TestMovieOptions otherOptions = options;
    otherOptions.SoundRate = 11025;
    const TestMovie other = BuildTestMovie(otherOptions);
    std::map<std::string, int> counts;
    std::set<Bytes> played; // what both peers have read already
    for (const bool indexFirst : {false, true}) {
        options.MovieAtomFirst = indexFirst;
        const TestMovie movie = BuildTestMovie(options);
        for (const Damage& damage : Damages(movie, other)) {
            const std::string name =
                std::string(indexFirst ? "index in front: " : "index behind: ") + damage.Name;
            SCOPED_TRACE(name);
            const TempFolder folder;
            WriteFile(folder / "P1010001.MOV", movie.File);
            WriteFile(folder / "P1010002.MOV", damage.File);
            ProgramOptions here;
            here.WorkingFolder = folder.Path().string();
            const ProgramResult run = RunProgram(kCli, {"-q", "--repair", "P1010002.MOV"}, here);
            const std::string repairedPath = folder / "P1010002_repaired.mov";
            if (run.ExitCode != 0) {
                ++counts["refused, no file"];
                EXPECT_EQ(folder.Names(), (std::set<std::string>{"P1010001.MOV", "P1010002.MOV"}))
                    << run.Err;
                continue;
            }
            // The frames the damage left as they were, where they were.
            std::vector<Bytes> intact;
            for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
                const std::size_t at = FrameStart(movie, i);
                const std::size_t end = at + movie.Frames[i].size();
                if (end <= damage.File.size() &&
                    std::equal(movie.File.begin() + static_cast<std::ptrdiff_t>(at),
                               movie.File.begin() + static_cast<std::ptrdiff_t>(end),
                               damage.File.begin() + static_cast<std::ptrdiff_t>(at))) {
                    intact.push_back(movie.Frames[i]);
                }
            }
            std::string playedPath = repairedPath;
            if (run.Out == "P1010002.MOV\tnothing to repair\tits index reads whole\n") {
                ++counts["nothing to repair"];
                EXPECT_EQ(folder.Names(), (std::set<std::string>{"P1010001.MOV", "P1010002.MOV"}));
                playedPath = folder / "P1010002.MOV";
            } else {
                ++counts["repaired"];
                ASSERT_EQ(run.Out.rfind("P1010002.MOV\tP1010002_repaired.mov\t", 0), 0u) << run.Out;
            }
            const Bytes playedFile = ReadFile(playedPath);
            std::vector<Bytes> frames;
            try {
                frames = IndexedFrames(playedFile);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "its index does not read whole: " << e.what();
                continue;
            }
            // Every intact frame is there, in order, and no other: none
            // mixed with another movie's bytes, none of that movie.
            EXPECT_EQ(frames.size(), intact.size());
            EXPECT_TRUE(frames == intact) << "the frames are not the intact ones";
            if (played.insert(AsPlayed(playedFile)).second) {
                const PeerReading ffmpeg = FfmpegReading(playedPath);
                const PeerReading gstreamer = GstreamerReading(playedPath);
                ExpectFrames(ffmpeg.Frames, frames, "ffmpeg");
                ExpectFrames(gstreamer.Frames, frames, "GStreamer");
                EXPECT_EQ(gstreamer.Decoded, frames.size());
            }
        }
    }
    std::string summary;
    for (const auto& [result, count] : counts) {
        summary += result + ": " + std::to_string(count) + "; ";
    }
    ::testing::Test::RecordProperty("sweep", summary);
    std::cout << "the sweep: " << summary << played.size() << " distinct movies played\n";
}
