#include "engine/Mp4MovieBox.h"

#include "engine/AtomWriter.h"
#include "engine/BigEndianValue.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Opus decoders settle within 80 ms (3840 samples at 48 kHz) of a fresh
// start; AAC within one packet.
constexpr std::uint32_t kOpusPreRoll = 3840;

std::uint32_t Held32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min(value, kMost32));
}

// value units of which from make a second, in units of which to make one,
// rounded to the nearest; without overflow for any from and to of 32 bits.
std::uint64_t Rescaled(std::uint64_t value, std::uint32_t from, std::uint32_t to) {
    if (from == 0) {
        return 0;
    }
    const std::uint64_t whole = value / from;
    const std::uint64_t rest = value % from;
    return whole * to + (rest * to + from / 2) / from;
}

std::uint64_t Sum(const std::vector<std::uint32_t>& values) {
    std::uint64_t sum = 0;
    for (const std::uint32_t value : values) {
        sum += value;
    }
    return sum;
}

void FullHeader(AtomWriter& w, std::uint8_t version, std::uint32_t flags) {
    w.U32(std::uint32_t{version} << 24 | flags);
}

// Runs of equal values, each as (count, value): the form of stts and ctts.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
Runs(const std::vector<std::uint32_t>& values) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const std::uint32_t value : values) {
        if (!runs.empty() && runs.back().second == value) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, value);
        }
    }
    return runs;
}

// How a track's media is placed on the movie's time line.
struct TrackTiming {
    std::uint32_t TimeScale = 0;
    std::uint64_t MediaDuration = 0; // in the track's time scale
    std::uint64_t Duration = 0;      // on the movie's time line, in the movie's time scale
    bool Edited = false;             // an edit plays Duration from MediaTime on
    std::uint64_t MediaTime = 0;
    // Video only: each frame's composition offset, in decoding order; empty
    // when frames are shown in the order they are decoded.
    std::vector<std::uint32_t> CompositionOffsets;
};

TrackTiming VideoTiming(const Mp4Video& video, const Mp4TrackSamples& frames,
                        std::uint32_t movieScale) {
    TrackTiming timing;
    timing.TimeScale = video.Rate.TimeScale;
    timing.MediaDuration = Sum(frames.Durations);
    timing.Duration = Rescaled(timing.MediaDuration, timing.TimeScale, movieScale);
    // A frame decoded before it is shown (k > presented) needs the whole
    // track shifted by as many frames, so that no offset is negative; the
    // edit then starts at the first frame shown.
    std::uint64_t delay = 0;
    bool reordered = false;
    for (std::size_t k = 0; k < frames.Presented.size(); ++k) {
        if (frames.Presented[k] != k) {
            reordered = true;
        }
        if (k > frames.Presented[k]) {
            delay = std::max<std::uint64_t>(delay, k - frames.Presented[k]);
        }
    }
    if (!reordered) {
        return timing;
    }
    for (std::size_t k = 0; k < frames.Presented.size(); ++k) {
        timing.CompositionOffsets.push_back(
            Held32((frames.Presented[k] + delay - k) * video.Rate.FrameDuration));
    }
    timing.Edited = true;
    timing.MediaTime = delay * video.Rate.FrameDuration;
    return timing;
}

TrackTiming SoundTiming(const Mp4Sound& sound, const Mp4TrackSamples& packets,
                        std::uint32_t movieScale) {
    TrackTiming timing;
    timing.TimeScale = sound.SampleRate;
    timing.MediaDuration = Sum(packets.Durations);
    const std::uint64_t held =
        timing.MediaDuration > sound.Priming ? timing.MediaDuration - sound.Priming : 0;
    timing.Duration = Rescaled(std::min(sound.Duration, held), sound.SampleRate, movieScale);
    timing.Edited = true;
    timing.MediaTime = sound.Priming;
    return timing;
}

void TrackHeader(AtomWriter& w, std::uint32_t trackId, const TrackTiming& timing,
                 std::uint16_t volume, std::uint16_t width, std::uint16_t height) {
    const auto tkhd = w.Begin("tkhd");
    FullHeader(w, 0, 0x3); // enabled, in the movie
    w.U32(0);              // creation time
    w.U32(0);              // modification time
    w.U32(trackId);
    w.U32(0); // reserved
    w.U32(Held32(timing.Duration));
    w.Zeros(8); // reserved
    w.U16(0);   // layer
    w.U16(0);   // alternate group
    w.U16(volume);
    w.U16(0); // reserved
    w.IdentityMatrix();
    w.U32(std::uint32_t{width} << 16); // 16.16 fixed
    w.U32(std::uint32_t{height} << 16);
    w.End(tkhd);
}

void EditList(AtomWriter& w, const TrackTiming& timing) {
    if (!timing.Edited) {
        return;
    }
    const auto edts = w.Begin("edts");
    const auto elst = w.Begin("elst");
    FullHeader(w, 0, 0);
    w.U32(1);
    w.U32(Held32(timing.Duration));  // segment duration, in movie time
    w.U32(Held32(timing.MediaTime)); // where it starts, in media time
    w.U32(0x00010000);               // rate 1.0
    w.End(elst);
    w.End(edts);
}

void MediaHeader(AtomWriter& w, const TrackTiming& timing) {
    const auto mdhd = w.Begin("mdhd");
    FullHeader(w, 0, 0);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(timing.TimeScale);
    w.U32(Held32(timing.MediaDuration));
    w.U16(0x55C4); // language "und", three 5-bit letters
    w.U16(0);      // pre-defined
    w.End(mdhd);
}

void Handler(AtomWriter& w, std::string_view type, std::string_view name) {
    const auto hdlr = w.Begin("hdlr");
    FullHeader(w, 0, 0);
    w.U32(0); // pre-defined
    w.Type(type);
    w.Zeros(12); // reserved
    w.Bytes(std::vector<unsigned char>(name.begin(), name.end()));
    w.U8(0); // the name ends with a zero byte
    w.End(hdlr);
}

void DataInformation(AtomWriter& w) {
    const auto dinf = w.Begin("dinf");
    const auto dref = w.Begin("dref");
    FullHeader(w, 0, 0);
    w.U32(1);
    const auto url = w.Begin("url ");
    FullHeader(w, 0, 1); // flag 1: the media data is in this file
    w.End(url);
    w.End(dref);
    w.End(dinf);
}

// The start of every sample entry, after its size and format.
void SampleEntryStart(AtomWriter& w) {
    w.Zeros(6); // reserved
    w.U16(1);   // data reference index
}

void AvcEntry(AtomWriter& w, const Mp4Video& video) {
    const auto avc1 = w.Begin("avc1");
    SampleEntryStart(w);
    w.Zeros(16); // pre-defined and reserved
    w.U16(video.Width);
    w.U16(video.Height);
    w.U32(0x00480000); // 72 dpi across, 16.16 fixed
    w.U32(0x00480000); // 72 dpi down
    w.U32(0);          // reserved
    w.U16(1);          // frames per sample
    w.PascalString("", 32);
    w.U16(0x18);   // depth: colour without alpha
    w.U16(0xFFFF); // pre-defined: -1
    const auto avcC = w.Begin("avcC");
    w.Bytes(video.AvcConfiguration);
    w.End(avcC);
    w.End(avc1);
}

void AudioEntryStart(AtomWriter& w, std::uint16_t channels, std::uint32_t rate) {
    SampleEntryStart(w);
    w.Zeros(8); // reserved
    w.U16(channels);
    w.U16(16); // sample size
    w.U16(0);  // pre-defined
    w.U16(0);  // reserved
    // 16.16 fixed; a rate beyond it is told by the codec's own configuration.
    w.U32(rate <= 0xFFFF ? rate << 16 : 0);
}

// An MPEG-4 descriptor: its tag, its length in 7-bit groups, its body.
std::vector<unsigned char> Descriptor(std::uint8_t tag, const std::vector<unsigned char>& body) {
    std::vector<unsigned char> bytes{tag};
    std::vector<unsigned char> length;
    std::size_t size = body.size();
    do {
        length.insert(length.begin(), static_cast<unsigned char>(size & 0x7F));
        size >>= 7;
    } while (size != 0);
    for (std::size_t i = 0; i + 1 < length.size(); ++i) {
        length[i] |= 0x80; // more groups follow
    }
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The highest bit rate over any second of packets, and the average.
std::pair<std::uint32_t, std::uint32_t> BitRates(const Mp4TrackSamples& packets,
                                                 std::uint32_t rate) {
    const std::uint64_t duration = Sum(packets.Durations);
    if (duration == 0) {
        return {0, 0};
    }
    std::uint64_t most = 0;
    std::uint64_t bytes = 0;
    std::uint64_t time = 0;
    for (std::size_t first = 0, end = 0; first < packets.Sizes.size(); ++first) {
        while (end < packets.Sizes.size() && time + packets.Durations[end] <= rate) {
            bytes += packets.Sizes[end];
            time += packets.Durations[end];
            ++end;
        }
        most = std::max(most, bytes);
        if (end > first) {
            bytes -= packets.Sizes[first];
            time -= packets.Durations[first];
        } else {
            end = first + 1;
        }
    }
    return {Held32(most * 8), Held32(Rescaled(Sum(packets.Sizes) * 8, Held32(duration), rate))};
}

void AacEntry(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets,
              std::uint32_t trackId) {
    const auto mp4a = w.Begin("mp4a");
    AudioEntryStart(w, sound.Channels, sound.SampleRate);
    const auto esds = w.Begin("esds");
    FullHeader(w, 0, 0);
    const auto [most, average] = BitRates(packets, sound.SampleRate);
    const std::uint32_t largest =
        packets.Sizes.empty() ? 0 : *std::max_element(packets.Sizes.begin(), packets.Sizes.end());
    std::vector<unsigned char> config{
        0x40, // MPEG-4 audio
        0x15, // an audio stream (5 << 2), not upstream, reserved bit 1
    };
    AppendBigEndian(config, std::min<std::uint32_t>(largest, 0xFFFFFF), 3); // buffer size
    AppendBigEndian(config, most, 4);
    AppendBigEndian(config, average, 4);
    const auto specific = Descriptor(0x05, sound.AacConfiguration);
    config.insert(config.end(), specific.begin(), specific.end());
    std::vector<unsigned char> stream;
    AppendBigEndian(stream, trackId, 2); // ES_ID
    stream.push_back(0);                 // no dependence, URL or OCR stream
    const auto decoderConfig = Descriptor(0x04, config);
    stream.insert(stream.end(), decoderConfig.begin(), decoderConfig.end());
    const auto syncLayer = Descriptor(0x06, {0x02}); // the MP4 file format's predefined layer
    stream.insert(stream.end(), syncLayer.begin(), syncLayer.end());
    w.Bytes(Descriptor(0x03, stream));
    w.End(esds);
    w.End(mp4a);
}

void OpusEntry(AtomWriter& w, const Mp4Sound& sound) {
    const auto opus = w.Begin("Opus");
    AudioEntryStart(w, sound.Channels, 48000);
    const auto dOps = w.Begin("dOps");
    w.U8(0); // version
    w.U8(static_cast<std::uint8_t>(sound.Channels));
    w.U16(static_cast<std::uint16_t>(std::min<std::uint32_t>(sound.Priming, 0xFFFF)));
    w.U32(sound.InputSampleRate);
    w.U16(0); // output gain
    w.U8(0);  // channel mapping family 0: mono or stereo
    w.End(dOps);
    w.End(opus);
}

void TimeToSample(AtomWriter& w, const Mp4TrackSamples& samples) {
    const auto runs = Runs(samples.Durations);
    const auto stts = w.Begin("stts");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [count, duration] : runs) {
        w.U32(count);
        w.U32(duration);
    }
    w.End(stts);
}

void CompositionOffsets(AtomWriter& w, const TrackTiming& timing) {
    if (timing.CompositionOffsets.empty()) {
        return;
    }
    const auto runs = Runs(timing.CompositionOffsets);
    const auto ctts = w.Begin("ctts");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [count, offset] : runs) {
        w.U32(count);
        w.U32(offset);
    }
    w.End(ctts);
}

void SyncSamples(AtomWriter& w, const Mp4TrackSamples& samples) {
    const auto stss = w.Begin("stss");
    FullHeader(w, 0, 0);
    w.U32(Held32(samples.Sync.size()));
    for (const std::uint32_t number : samples.Sync) {
        w.U32(number);
    }
    w.End(stss);
}

void SampleToChunk(AtomWriter& w, const Mp4TrackSamples& samples) {
    // One entry wherever the number of samples per chunk changes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // first chunk, samples
    for (std::size_t i = 0; i < samples.ChunkSamples.size(); ++i) {
        if (runs.empty() || runs.back().second != samples.ChunkSamples[i]) {
            runs.emplace_back(Held32(i + 1), samples.ChunkSamples[i]);
        }
    }
    const auto stsc = w.Begin("stsc");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [firstChunk, count] : runs) {
        w.U32(firstChunk);
        w.U32(count);
        w.U32(1); // sample description 1
    }
    w.End(stsc);
}

void SampleSizes(AtomWriter& w, const Mp4TrackSamples& samples) {
    const bool uniform =
        !samples.Sizes.empty() &&
        std::all_of(samples.Sizes.begin(), samples.Sizes.end(),
                    [&](std::uint32_t size) { return size == samples.Sizes.front(); });
    const auto stsz = w.Begin("stsz");
    FullHeader(w, 0, 0);
    w.U32(uniform ? samples.Sizes.front() : 0);
    w.U32(Held32(samples.Sizes.size()));
    if (!uniform) {
        for (const std::uint32_t size : samples.Sizes) {
            w.U32(size);
        }
    }
    w.End(stsz);
}

void ChunkOffsets(AtomWriter& w, const Mp4TrackSamples& samples) {
    const bool wide = std::any_of(samples.ChunkOffsets.begin(), samples.ChunkOffsets.end(),
                                  [](std::uint64_t offset) { return offset > kMost32; });
    const auto offsets = w.Begin(wide ? "co64" : "stco");
    FullHeader(w, 0, 0);
    w.U32(Held32(samples.ChunkOffsets.size()));
    for (const std::uint64_t offset : samples.ChunkOffsets) {
        if (wide) {
            w.U64(offset);
        } else {
            w.U32(static_cast<std::uint32_t>(offset));
        }
    }
    w.End(offsets);
}

// The sound's roll group: every packet is a sync sample, but a decoder that
// starts at one needs the packets that cover the codec's pre-roll before it.
void RollGroup(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets) {
    if (packets.Sizes.empty()) {
        return;
    }
    std::uint32_t roll = 1;
    if (sound.Codec == Mp4SoundCodec::Opus) {
        std::uint32_t shortest = 0;
        for (const std::uint32_t duration : packets.Durations) {
            if (duration != 0 && (shortest == 0 || duration < shortest)) {
                shortest = duration;
            }
        }
        roll = shortest == 0 ? 1 : (kOpusPreRoll + shortest - 1) / shortest;
    }
    const auto sgpd = w.Begin("sgpd");
    FullHeader(w, 1, 0); // version 1: entries of a default length
    w.Type("roll");
    w.U32(2); // each entry's length
    w.U32(1);
    w.U16(static_cast<std::uint16_t>(
        -static_cast<std::int32_t>(std::min<std::uint32_t>(roll, 0x7FFF))));
    w.End(sgpd);
    const auto sbgp = w.Begin("sbgp");
    FullHeader(w, 0, 0);
    w.Type("roll");
    w.U32(1);
    w.U32(Held32(packets.Sizes.size())); // every packet
    w.U32(1);                            // in the group's first entry
    w.End(sbgp);
}

// Where the media of a track, opened with Begin, must be closed with End,
// innermost first.
struct OpenTrack {
    std::size_t Trak, Mdia, Minf, Stbl, Stsd;
};

OpenTrack BeginTrack(AtomWriter& w, std::uint32_t trackId, const TrackTiming& timing,
                     std::uint16_t volume, std::uint16_t width, std::uint16_t height,
                     std::string_view handler, std::string_view handlerName) {
    OpenTrack track{};
    track.Trak = w.Begin("trak");
    TrackHeader(w, trackId, timing, volume, width, height);
    EditList(w, timing);
    track.Mdia = w.Begin("mdia");
    MediaHeader(w, timing);
    Handler(w, handler, handlerName);
    track.Minf = w.Begin("minf");
    if (handler == "vide") {
        const auto vmhd = w.Begin("vmhd");
        FullHeader(w, 0, 1);
        w.U16(0);   // graphics mode: copy
        w.Zeros(6); // opcolor
        w.End(vmhd);
    } else {
        const auto smhd = w.Begin("smhd");
        FullHeader(w, 0, 0);
        w.U16(0); // balance
        w.U16(0); // reserved
        w.End(smhd);
    }
    DataInformation(w);
    track.Stbl = w.Begin("stbl");
    track.Stsd = w.Begin("stsd");
    FullHeader(w, 0, 0);
    w.U32(1); // one sample description
    return track;
}

// Ends the sample description and writes the tables every track has.
void EndTrack(AtomWriter& w, const OpenTrack& track, const Mp4TrackSamples& samples,
              const TrackTiming& timing, bool video) {
    w.End(track.Stsd);
    TimeToSample(w, samples);
    CompositionOffsets(w, timing);
    if (video && samples.Sync.size() != samples.Sizes.size()) {
        SyncSamples(w, samples);
    }
    SampleToChunk(w, samples);
    SampleSizes(w, samples);
    ChunkOffsets(w, samples);
}

void CloseTrack(AtomWriter& w, const OpenTrack& track) {
    w.End(track.Stbl);
    w.End(track.Minf);
    w.End(track.Mdia);
    w.End(track.Trak);
}

} // namespace

std::vector<unsigned char> Mp4MovieBox(const std::optional<Mp4Video>& video,
                                       const Mp4TrackSamples& frames,
                                       const std::optional<Mp4Sound>& sound,
                                       const Mp4TrackSamples& packets) {
    const std::uint32_t movieScale = sound ? sound->SampleRate : video->Rate.TimeScale;
    std::optional<TrackTiming> videoTiming;
    std::optional<TrackTiming> soundTiming;
    std::uint64_t duration = 0;
    if (video) {
        videoTiming = VideoTiming(*video, frames, movieScale);
        duration = std::max(duration, videoTiming->Duration);
    }
    if (sound) {
        soundTiming = SoundTiming(*sound, packets, movieScale);
        duration = std::max(duration, soundTiming->Duration);
    }

    AtomWriter w;
    const auto moov = w.Begin("moov");
    const auto mvhd = w.Begin("mvhd");
    FullHeader(w, 0, 0);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(movieScale);
    w.U32(Held32(duration));
    w.U32(0x00010000); // preferred rate 1.0
    w.U16(0x0100);     // preferred volume 1.0
    w.Zeros(10);       // reserved
    w.IdentityMatrix();
    w.Zeros(6 * 4);                               // pre-defined
    w.U32((video ? 1 : 0) + (sound ? 1 : 0) + 1); // next track id
    w.End(mvhd);

    std::uint32_t trackId = 1;
    if (video) {
        const OpenTrack track = BeginTrack(w, trackId, *videoTiming, 0, video->Width, video->Height,
                                           "vide", "VideoHandler");
        AvcEntry(w, *video);
        EndTrack(w, track, frames, *videoTiming, true);
        CloseTrack(w, track);
        ++trackId;
    }
    if (sound) {
        const OpenTrack track =
            BeginTrack(w, trackId, *soundTiming, 0x0100, 0, 0, "soun", "SoundHandler");
        if (sound->Codec == Mp4SoundCodec::Aac) {
            AacEntry(w, *sound, packets, trackId);
        } else {
            OpusEntry(w, *sound);
        }
        EndTrack(w, track, packets, *soundTiming, false);
        RollGroup(w, *sound, packets);
        CloseTrack(w, track);
    }
    w.End(moov);
    return std::move(w.Buffer());
}
