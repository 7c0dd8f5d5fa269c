// The MP4 writer fed with what ffmpeg encodes from a test movie (H.264 with
// and without B-frames, AAC, Opus), its file then read by ffprobe and ffmpeg,
// by GStreamer (gst-discoverer, and qtdemux with its decoders), and by the
// tests' own plain reader of the boxes.

#include "engine/Mp4Writer.h"
#include "engine/OpusStream.h"
#include "moviemaker/TestMovie.h"
#include "support/ChildProcess.h"
#include "support/MovieIndex.h"
#include "support/PeerPackets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>

namespace {

const std::string kFfmpeg = FFMPEG_PATH;
const std::string kFfprobe = FFPROBE_PATH;
const std::string kGstLaunch = GST_LAUNCH_PATH;
const std::string kGstDiscoverer = GST_DISCOVERER_PATH;

// The test movie: three seconds of 160 x 120 frames at 15 a second, with the
// camera's 8 kHz sound, a 440 Hz tone.
constexpr int kFrames = 45;
constexpr int kFps = 15;
constexpr int kSoundRate = 8000;
constexpr int kSoundSamples = kFrames * kSoundRate / kFps;

// ffmpeg's AAC encoder puts one packet of priming in front of the sound.
constexpr std::uint32_t kFfmpegAacPriming = 1024;

// Writes the file as the writer hands it out, and notes how much had come
// by each write.
class FileSink : public Mp4Sink {
  public:
    explicit FileSink(const std::string& path) : m_out(path, std::ios::binary) {}
    void Write(std::span<const unsigned char> bytes) override {
        m_out.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_out.good());
    }
    void Close() { m_out.close(); }

  private:
    std::ofstream m_out;
};

enum class Sound { None, Aac, Opus };

struct Mp4Case {
    const char* name;
    bool video;
    bool bFrames; // x264's default reordering, else none
    Sound sound;
};

void PrintTo(const Mp4Case& c, std::ostream* out) {
    *out << c.name;
}

// What ffmpeg made of the test movie, as the writer takes it.
struct Encoded {
    Mp4Video video;
    std::vector<PeerFrame> frames;
    std::vector<std::uint32_t> presented;
    Mp4Sound sound;
    std::vector<Bytes> packets;
};

Encoded Encode(const Mp4Case& c, const TempFolder& folder) {
    TestMovieOptions options;
    options.Frames = kFrames;
    options.FramesPerSecond = kFps;
    options.SoundRate = kSoundRate;
    options.Picture.Width = 160;
    options.Picture.Height = 120;
    options.Picture.Detail = 20;
    const std::string movie = folder / "movie.mov";
    WriteFile(movie, BuildTestMovie(options).File);

    Encoded encoded;
    const std::string flv = folder / "peer.flv";
    const ProgramResult h264 =
        RunProgram(kFfmpeg, {"-nostdin", "-v",      "error", "-i",      movie,
                             "-map",     "0:v",     "-c:v",  "libx264", "-preset",
                             "veryfast", "-g",      "10",    "-bf",     c.bFrames ? "3" : "0",
                             "-pix_fmt", "yuv420p", "-map",  "0:a",     "-c:a",
                             "aac",      "-f",      "flv",   flv});
    EXPECT_EQ(h264.ExitCode, 0) << h264.Err;
    FlvPackets peer = ReadFlvPackets(ReadFile(flv));
    encoded.video.Width = 160;
    encoded.video.Height = 120;
    encoded.video.Rate = {kFps, 1};
    encoded.video.AvcConfiguration = peer.AvcConfiguration;
    encoded.frames = peer.Frames;
    // FLV's clock starts where ffmpeg put the first sound (ahead of the
    // frames, by the AAC priming): frames count from the first shown.
    std::int64_t first = INT64_MAX;
    for (const PeerFrame& frame : peer.Frames) {
        first = std::min(first, frame.PresentMs);
    }
    for (const PeerFrame& frame : peer.Frames) {
        encoded.presented.push_back(
            static_cast<std::uint32_t>(std::lround((frame.PresentMs - first) * kFps / 1000.0)));
    }
    if (c.sound == Sound::Aac) {
        encoded.sound.Codec = Mp4SoundCodec::Aac;
        encoded.sound.SampleRate = kSoundRate;
        encoded.sound.AacConfiguration = peer.AacConfiguration;
        encoded.sound.Priming = kFfmpegAacPriming;
        encoded.sound.Duration = kSoundSamples;
        encoded.packets = peer.AacPackets;
    } else if (c.sound == Sound::Opus) {
        const std::string ogg = folder / "peer.ogg";
        const ProgramResult opus =
            RunProgram(kFfmpeg, {"-nostdin", "-v", "error", "-i", movie, "-map", "0:a", "-c:a",
                                 "libopus", "-f", "ogg", ogg});
        EXPECT_EQ(opus.ExitCode, 0) << opus.Err;
        OggOpusPackets packets = ReadOggOpusPackets(ReadFile(ogg));
        const std::optional<OpusHead> head = ReadOpusHead(packets.Head);
        EXPECT_TRUE(head.has_value());
        encoded.sound.Codec = Mp4SoundCodec::Opus;
        encoded.sound.SampleRate = 48000;
        encoded.sound.InputSampleRate = head ? head->InputSampleRate : 0;
        encoded.sound.Priming = head ? head->PreSkip : 0;
        encoded.sound.Duration = std::uint64_t{kSoundSamples} * 48000 / kSoundRate;
        encoded.packets = packets.Packets;
    }
    return encoded;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// The tone's phase in the decoded sound, as a shift in seconds against the
// camera's: sound that starts too late or too early shows as a shift. The
// edges are left out, where codecs fade.
double ToneShift(const std::vector<std::int16_t>& samples, int rate) {
    double sine = 0;
    double cosine = 0;
    for (std::size_t n = static_cast<std::size_t>(rate / 10); n + rate / 10 < samples.size(); ++n) {
        const double phase = 2 * std::numbers::pi * 440 * static_cast<double>(n) / rate;
        sine += samples[n] * std::sin(phase);
        cosine += samples[n] * std::cos(phase);
    }
    return -std::atan2(cosine, sine) / (2 * std::numbers::pi * 440);
}

std::vector<std::int16_t> Samples16(const Bytes& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
}

Bytes Body(const Bytes& file, std::pair<std::uint64_t, std::uint32_t> sample) {
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(sample.first),
                 file.begin() + static_cast<std::ptrdiff_t>(sample.first + sample.second));
}

class Mp4WriterPeers : public ::testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4WriterPeers, WritesAFileThatFfmpegAndGstreamerPlayWhole) {
    const Mp4Case& c = GetParam();
    const TempFolder folder;
    const Encoded encoded = Encode(c, folder);
    ASSERT_EQ(encoded.frames.size(), std::size_t{kFrames});
    const bool sound = c.sound != Sound::None;

    const std::string path = folder / "out.mp4";
    FileSink sink(path);
    Mp4Writer writer(sink, c.video ? std::optional(encoded.video) : std::nullopt,
                     sound ? std::optional(encoded.sound) : std::nullopt);
    // The tracks come interleaved, as encoders hand them out.
    std::size_t packet = 0;
    for (std::size_t i = 0; i < encoded.frames.size(); ++i) {
        if (c.video) {
            writer.AddFrame(encoded.frames[i].Data, encoded.frames[i].Key, encoded.presented[i]);
        }
        for (; sound && packet * kFrames < encoded.packets.size() * (i + 1); ++packet) {
            writer.AddSound(encoded.packets[packet]);
        }
    }
    const std::uint64_t before = writer.Size();
    writer.Finish();
    sink.Close();
    const Bytes file = ReadFile(path);
    EXPECT_EQ(writer.Size(), file.size());

    // Our reading: the file type first, the media data boxes, the movie box
    // last; every sample where the tables say, as it was given.
    const std::vector<AtomSpan> top = AtomRun(file, 0, file.size());
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top.back().End, file.size());
    EXPECT_EQ(top.front().Type, "ftyp");
    EXPECT_EQ(top.back().Type, "moov");
    // Media data went out while the samples came, not all at the end.
    EXPECT_GT(before, top.front().End);
    for (std::size_t i = 1; i + 1 < top.size(); ++i) {
        EXPECT_EQ(top[i].Type, "mdat");
    }
    const MovieIndex index = ReadMovieIndex(file, top.back());
    ASSERT_EQ(index.Tracks.size(), (c.video ? 1u : 0u) + (sound ? 1u : 0u));
    const auto inMediaData = [&](std::pair<std::uint64_t, std::uint32_t> sample) {
        return std::any_of(top.begin(), top.end(), [&](const AtomSpan& box) {
            return box.Type == "mdat" && sample.first >= box.Body &&
                   sample.first + sample.second <= box.End;
        });
    };
    if (c.video) {
        const TrackIndex& video = index.Tracks.front();
        EXPECT_EQ(video.Kind, "vide");
        EXPECT_EQ(video.Format, "avc1");
        EXPECT_EQ(video.Width, 160);
        EXPECT_EQ(video.Height, 120);
        ASSERT_EQ(video.Extensions.size(), 1u);
        EXPECT_EQ(video.Extensions[0].first, "avcC");
        EXPECT_EQ(video.Extensions[0].second, encoded.video.AvcConfiguration);
        EXPECT_EQ(video.MediaTimeScale, std::uint32_t{kFps});
        EXPECT_EQ(video.MediaDuration, std::uint32_t{kFrames});
        ASSERT_EQ(video.Samples.size(), std::size_t{kFrames});
        std::vector<std::uint32_t> keys;
        for (std::size_t i = 0; i < video.Samples.size(); ++i) {
            EXPECT_EQ(Body(file, video.Samples[i]), encoded.frames[i].Data) << "frame " << i;
            EXPECT_TRUE(inMediaData(video.Samples[i])) << "frame " << i;
            if (encoded.frames[i].Key) {
                keys.push_back(static_cast<std::uint32_t>(i + 1));
            }
        }
        EXPECT_TRUE(video.HasSyncTable);
        EXPECT_EQ(video.SyncSamples, keys);
        EXPECT_EQ(!video.CompositionOffsets.empty(), c.bFrames);
        EXPECT_EQ(!video.Edits.empty(), c.bFrames);
    }
    if (sound) {
        const TrackIndex& track = index.Tracks.back();
        EXPECT_EQ(track.Kind, "soun");
        EXPECT_EQ(track.Format, c.sound == Sound::Aac ? "mp4a" : "Opus");
        ASSERT_EQ(track.Extensions.size(), 1u);
        EXPECT_EQ(track.Extensions[0].first, c.sound == Sound::Aac ? "esds" : "dOps");
        EXPECT_EQ(track.MediaTimeScale, encoded.sound.SampleRate);
        EXPECT_EQ(index.TimeScale, encoded.sound.SampleRate);
        // The edit: from behind the priming, exactly as long as the camera's sound.
        const std::vector<std::pair<std::uint32_t, std::int32_t>> edit{
            {static_cast<std::uint32_t>(encoded.sound.Duration),
             static_cast<std::int32_t>(encoded.sound.Priming)}};
        EXPECT_EQ(track.Edits, edit);
        EXPECT_FALSE(track.HasSyncTable);
        ASSERT_EQ(track.Samples.size(), encoded.packets.size());
        for (std::size_t i = 0; i < track.Samples.size(); ++i) {
            EXPECT_EQ(Body(file, track.Samples[i]), encoded.packets[i]) << "packet " << i;
            EXPECT_TRUE(inMediaData(track.Samples[i])) << "packet " << i;
        }
    }

    // ffprobe: the codecs, the frame count read and the exact durations.
    // ffmpeg reads no packet that lies wholly in the priming.
    const std::size_t packetSamples = c.sound == Sound::Aac ? 1024 : 960;
    const ProgramResult probe = RunProgram(
        kFfprobe, {"-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_name,width,height,nb_read_frames,sample_rate,channels,duration",
                   "-of", "default=noprint_wrappers=1", path});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_EQ(probe.Err, "");
    std::string expected;
    const std::string seconds = Seconds(static_cast<double>(kFrames) / kFps);
    if (c.video) {
        expected += "codec_name=h264\nwidth=160\nheight=120\nduration=" + seconds +
                    "\nnb_read_frames=" + std::to_string(kFrames) + "\n";
    }
    if (sound) {
        expected += std::string("codec_name=") + (c.sound == Sound::Aac ? "aac" : "opus") +
                    "\nsample_rate=" + std::to_string(encoded.sound.SampleRate) +
                    "\nchannels=1\nduration=" + seconds + "\nnb_read_frames=" +
                    std::to_string(encoded.packets.size() - encoded.sound.Priming / packetSamples) +
                    "\n";
    }
    EXPECT_EQ(probe.Out, expected);

    // ffmpeg decodes everything without a word; the sound starts where the
    // camera's does, and lasts its length (up to the last packet's end).
    const std::string decoded = folder / "sound.s16";
    const ProgramResult decode = RunProgram(
        kFfmpeg, sound ? std::vector<std::string>{"-nostdin", "-v", "error", "-xerror", "-i", path,
                                                  "-map", "0:a", "-f", "s16le", decoded, "-map",
                                                  "0", "-f", "null", "-"}
                       : std::vector<std::string>{"-nostdin", "-v", "error", "-xerror", "-i", path,
                                                  "-map", "0", "-f", "null", "-"});
    EXPECT_EQ(decode.ExitCode, 0) << decode.Err;
    EXPECT_EQ(decode.Err, "");
    if (sound) {
        const std::vector<std::int16_t> samples = Samples16(ReadFile(decoded));
        EXPECT_GE(samples.size(), encoded.sound.Duration);
        EXPECT_LT(samples.size(), encoded.sound.Duration + packetSamples);
        EXPECT_NEAR(ToneShift(samples, static_cast<int>(encoded.sound.SampleRate)), 0, 5e-5);
    }

    // GStreamer: the same duration and codecs, every frame decoded, the
    // sound decoded, without an error or a warning.
    const ProgramResult discovered = RunProgram(kGstDiscoverer, {path});
    EXPECT_EQ(discovered.ExitCode, 0) << discovered.Out << discovered.Err;
    EXPECT_NE(discovered.Out.find("Duration: 0:00:03.000000000"), std::string::npos)
        << discovered.Out;
    EXPECT_EQ(discovered.Out.find("video #1: H.264") != std::string::npos, c.video)
        << discovered.Out;
    if (sound) {
        const std::string codec = c.sound == Sound::Aac ? ": MPEG-4 AAC\n" : ": Opus\n";
        EXPECT_NE(discovered.Out.find("audio #" + std::to_string(c.video ? 2 : 1) + codec),
                  std::string::npos)
            << discovered.Out;
    }
    std::vector<std::string> pipeline{"-q", "filesrc", "location=" + path,
                                      "!",  "qtdemux", "name=demux"};
    if (c.video) {
        for (const char* element :
             {"demux.video_0", "!", "queue", "!", "avdec_h264", "!", "videoconvert", "!",
              "video/x-raw,format=I420", "!", "filesink"}) {
            pipeline.push_back(element);
        }
        pipeline.push_back("location=" + (folder / "frames.yuv"));
    }
    if (sound) {
        for (const char* element :
             {"demux.audio_0", "!", "queue", "!", "decodebin", "!", "audioconvert", "!",
              "audio/x-raw,format=S16LE", "!", "filesink"}) {
            pipeline.push_back(element);
        }
        pipeline.push_back("location=" + (folder / "gst.s16"));
    }
    const ProgramResult played = RunProgram(kGstLaunch, pipeline);
    EXPECT_EQ(played.ExitCode, 0) << played.Err;
    EXPECT_EQ(played.Err, "");
    if (c.video) {
        EXPECT_EQ(ReadFile(folder / "frames.yuv").size(), std::size_t{kFrames} * 160 * 120 * 3 / 2);
    }
    if (sound) {
        // qtdemux cuts the sound to the edit by whole packets.
        const double soundSeconds =
            static_cast<double>(ReadFile(folder / "gst.s16").size() / 2) / encoded.sound.SampleRate;
        EXPECT_NEAR(soundSeconds, 3.0, 2 * 1024.0 / encoded.sound.SampleRate);
    }
}

const Mp4Case kCases[] = {
    {"H264AndOpus", true, false, Sound::Opus},
    {"H264WithBFramesAndAac", true, true, Sound::Aac},
    {"H264Alone", true, false, Sound::None},
    {"OpusAlone", false, false, Sound::Opus},
};

INSTANTIATE_TEST_SUITE_P(Cases, Mp4WriterPeers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts what the writer hands out, notes where each piece started and keeps
// the last small one.
class CountingSink : public Mp4Sink {
  public:
    void Write(std::span<const unsigned char> bytes) override {
        starts.push_back(size);
        size += bytes.size();
        if (bytes.size() < (1 << 20)) {
            last.assign(bytes.begin(), bytes.end());
        }
    }
    std::vector<std::uint64_t> starts;
    std::uint64_t size = 0;
    Bytes last;
};

// Frames that end past 4 GiB: their track's chunk offsets become 64-bit,
// the sound's chunks before 4 GiB keep 32-bit ones. The large frames are one
// untouched mapping, handed on uncopied: nothing is written or read.
TEST(Mp4Writer, OffsetsPast4GiBTakeChunkOffsetsOf64Bits) {
    constexpr std::size_t kLarge = std::size_t{1} << 30;
    void* mapping = mmap(nullptr, kLarge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    const std::span<const unsigned char> large(static_cast<const unsigned char*>(mapping), kLarge);

    CountingSink sink;
    Mp4Video video;
    video.Width = 64;
    video.Height = 48;
    video.Rate = {30000, 1001};
    video.AvcConfiguration = {1, 0x42, 0xC0, 0x1E, 0xFF, 0xE0, 0x00};
    Mp4Sound sound;
    sound.SampleRate = 48000;
    sound.Duration = 48000;
    Mp4Writer writer(sink, video, sound);
    const Bytes packet{0xF8, 1, 2, 3}; // CELT, 20 ms, one frame
    for (int i = 0; i < 50; ++i) {
        writer.AddSound(packet);
    }
    for (int i = 0; i < 5; ++i) {
        writer.AddFrame(large, i == 0, static_cast<std::uint32_t>(i));
    }
    writer.Finish();
    munmap(mapping, kLarge);

    const Bytes& moov = sink.last;
    ASSERT_EQ(sink.size, writer.Size());
    const std::vector<AtomSpan> top = AtomRun(moov, 0, moov.size());
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(top[0].Type, "moov");
    const MovieIndex index = ReadMovieIndex(moov, top[0]);
    ASSERT_EQ(index.Tracks.size(), 2u);
    const TrackIndex& frames = index.Tracks[0];
    ASSERT_EQ(frames.Samples.size(), 5u);
    // Each frame lies behind its own media data header, as the sink saw it.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> expected;
    // The writes: the file type, the sound's chunk, each frame's media data
    // header and the frame, the movie box.
    ASSERT_EQ(sink.starts.size(), 13u);
    for (std::size_t i = 0; i < 5; ++i) {
        expected.emplace_back(sink.starts[2 + 2 * i] + 8, static_cast<std::uint32_t>(kLarge));
    }
    EXPECT_EQ(frames.Samples, expected);
    EXPECT_GT(frames.Samples.back().first, std::uint64_t{1} << 32);
    const TrackIndex& packets = index.Tracks[1];
    ASSERT_EQ(packets.Samples.size(), 50u);
    EXPECT_EQ(packets.Samples.front().first, sink.starts[1] + 8);
    EXPECT_EQ(packets.TimeToSample,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{50, 960}}));
    EXPECT_EQ(frames.OffsetTable, "co64");
    EXPECT_EQ(packets.OffsetTable, "stco");
}

} // namespace
