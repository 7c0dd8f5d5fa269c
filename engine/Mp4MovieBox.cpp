#include "engine/Mp4MovieBox.h"

#include "engine/AacSampleEntry.h"
#include "engine/AtomWriter.h"
#include "engine/AvcSampleEntry.h"
#include "engine/Mp4BoxFields.h"
#include "engine/Mp4SampleTables.h"
#include "engine/OpusSampleEntry.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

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
    Mp4SampleTables(w, samples, timing.CompositionOffsets, video);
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
        AvcSampleEntry(w, *video);
        EndTrack(w, track, frames, *videoTiming, true);
        CloseTrack(w, track);
        ++trackId;
    }
    if (sound) {
        const OpenTrack track =
            BeginTrack(w, trackId, *soundTiming, 0x0100, 0, 0, "soun", "SoundHandler");
        if (sound->Codec == Mp4SoundCodec::Aac) {
            AacSampleEntry(w, *sound, packets, trackId);
        } else {
            OpusSampleEntry(w, *sound);
        }
        EndTrack(w, track, packets, *soundTiming, false);
        Mp4RollGroup(w, *sound, packets);
        CloseTrack(w, track);
    }
    w.End(moov);
    return std::move(w.Buffer());
}
