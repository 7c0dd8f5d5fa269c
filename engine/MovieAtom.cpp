#include "engine/MovieAtom.h"

#include "engine/AtomWriter.h"
#include "engine/BigEndianValue.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Movie time: the unit of the movie header's and the track headers' durations.
constexpr std::uint32_t kMovieTimeScale = 600;

std::uint32_t Held32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min(value, kMost32));
}

// duration units of timeScale, in movie time.
std::uint32_t InMovieTime(std::uint64_t duration, std::uint32_t timeScale) {
    if (timeScale == 0) {
        return 0;
    }
    return Held32(duration * kMovieTimeScale / timeScale);
}

void FullHeader(AtomWriter& w, std::uint32_t flags = 0) {
    w.U32(flags); // version 0 and flags
}

void HandlerAtom(AtomWriter& w, std::string_view componentType, std::string_view subtype,
                 std::string_view name) {
    const auto hdlr = w.Begin("hdlr");
    FullHeader(w);
    w.Type(componentType);
    w.Type(subtype);
    w.U32(0); // manufacturer
    w.U32(0); // flags
    w.U32(0); // flags mask
    w.PascalString(name);
    w.End(hdlr);
}

void DataInformation(AtomWriter& w) {
    const auto dinf = w.Begin("dinf");
    const auto dref = w.Begin("dref");
    FullHeader(w);
    w.U32(1); // one reference
    const auto alis = w.Begin("alis");
    FullHeader(w, 1); // flag 1: the media data is in this file
    w.End(alis);
    w.End(dref);
    w.End(dinf);
}

void TrackHeader(AtomWriter& w, std::uint32_t trackId, std::uint32_t duration, std::uint16_t volume,
                 std::uint16_t width, std::uint16_t height) {
    const auto tkhd = w.Begin("tkhd");
    FullHeader(w, 0xF); // enabled, in movie, in preview, in poster
    w.U32(0);           // creation time
    w.U32(0);           // modification time
    w.U32(trackId);
    w.U32(0); // reserved
    w.U32(duration);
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

void MediaHeader(AtomWriter& w, std::uint32_t timeScale, std::uint32_t duration) {
    const auto mdhd = w.Begin("mdhd");
    FullHeader(w);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(timeScale);
    w.U32(duration);
    w.U16(0); // language
    w.U16(0); // quality
    w.End(mdhd);
}

void TimeToSample(AtomWriter& w, std::uint64_t samples, std::uint32_t duration) {
    const auto stts = w.Begin("stts");
    FullHeader(w);
    w.U32(1);
    w.U32(Held32(samples));
    w.U32(duration);
    w.End(stts);
}

void ChunkOffsets(AtomWriter& w, const std::vector<MediaPiece>& pieces) {
    const bool wide = std::any_of(pieces.begin(), pieces.end(),
                                  [](const MediaPiece& piece) { return piece.Offset > kMost32; });
    const auto offsets = w.Begin(wide ? "co64" : "stco");
    FullHeader(w);
    w.U32(Held32(pieces.size()));
    for (const MediaPiece& piece : pieces) {
        if (wide) {
            w.U64(piece.Offset);
        } else {
            w.U32(static_cast<std::uint32_t>(piece.Offset));
        }
    }
    w.End(offsets);
}

// Where a track's trak, mdia, minf and stbl atoms start, while they are open:
// what CloseTrack ends, innermost first.
struct OpenTrack {
    std::size_t Trak, Mdia, Minf, Stbl;
};

void CloseTrack(AtomWriter& w, const OpenTrack& track) {
    w.End(track.Stbl);
    w.End(track.Minf);
    w.End(track.Mdia);
    w.End(track.Trak);
}

// What follows a media's own header atom: the data handler and where the
// data is, then the sample table, opened with its sample description atom
// for the one description the caller writes. Returns that atom's start.
std::size_t OpenSampleTable(AtomWriter& w, OpenTrack& track) {
    HandlerAtom(w, "dhlr", "alis", "Data Handler");
    DataInformation(w);
    track.Stbl = w.Begin("stbl");
    const std::size_t stsd = w.Begin("stsd");
    FullHeader(w);
    w.U32(1); // one sample description
    return stsd;
}

// What every sample description starts with, after its size and format:
// reserved bytes, the data reference it uses, a version and revision of 0
// and no vendor.
void SampleEntryStart(AtomWriter& w) {
    w.Zeros(6); // reserved
    w.U16(1);   // data reference index
    w.U16(0);   // version
    w.U16(0);   // revision level
    w.U32(0);   // vendor
}

void VideoTrack(AtomWriter& w, const MovieTracks& tracks, std::uint32_t trackId) {
    const std::uint64_t duration = std::uint64_t{tracks.FrameDuration} * tracks.Frames.size();
    OpenTrack track{};
    track.Trak = w.Begin("trak");
    TrackHeader(w, trackId, InMovieTime(duration, tracks.FrameTimeScale), 0, tracks.Width,
                tracks.Height);
    track.Mdia = w.Begin("mdia");
    MediaHeader(w, tracks.FrameTimeScale, Held32(duration));
    HandlerAtom(w, "mhlr", "vide", "Video Media Handler");
    track.Minf = w.Begin("minf");
    const auto vmhd = w.Begin("vmhd");
    FullHeader(w, 1);
    w.U16(0x40); // graphics mode: dither copy
    w.U16(0x8000);
    w.U16(0x8000);
    w.U16(0x8000); // opcolor
    w.End(vmhd);
    const std::size_t stsd = OpenSampleTable(w, track);
    const auto jpeg = w.Begin("jpeg");
    SampleEntryStart(w);
    w.U32(0);   // temporal quality
    w.U32(512); // spatial quality: normal
    w.U16(tracks.Width);
    w.U16(tracks.Height);
    w.U32(0x00480000); // 72 dpi across, 16.16 fixed
    w.U32(0x00480000); // 72 dpi down
    w.U32(0);          // data size
    w.U16(1);          // frames per sample
    w.PascalString("Photo - JPEG", 32);
    w.U16(24);     // depth
    w.U16(0xFFFF); // no color table
    w.End(jpeg);
    w.End(stsd);

    TimeToSample(w, tracks.Frames.size(), tracks.FrameDuration);

    const auto stsc = w.Begin("stsc");
    FullHeader(w);
    w.U32(1);
    w.U32(1); // from the first chunk on
    w.U32(1); // one frame per chunk
    w.U32(1); // sample description 1
    w.End(stsc);

    const auto stsz = w.Begin("stsz");
    FullHeader(w);
    w.U32(0); // sizes differ: one per frame follows
    w.U32(Held32(tracks.Frames.size()));
    for (const MediaPiece& frame : tracks.Frames) {
        w.U32(Held32(frame.Size));
    }
    w.End(stsz);

    ChunkOffsets(w, tracks.Frames);
    CloseTrack(w, track);
}

void SoundTrack(AtomWriter& w, const MovieTracks& tracks, std::uint32_t trackId) {
    std::uint64_t samples = 0;
    for (const MediaPiece& chunk : tracks.SoundChunks) {
        samples += chunk.Size;
    }
    OpenTrack track{};
    track.Trak = w.Begin("trak");
    TrackHeader(w, trackId, InMovieTime(samples, tracks.SoundRate), 0x0100, 0, 0);
    track.Mdia = w.Begin("mdia");
    MediaHeader(w, tracks.SoundRate, Held32(samples));
    HandlerAtom(w, "mhlr", "soun", "Sound Media Handler");
    track.Minf = w.Begin("minf");
    const auto smhd = w.Begin("smhd");
    FullHeader(w);
    w.U16(0); // balance
    w.U16(0); // reserved
    w.End(smhd);
    const std::size_t stsd = OpenSampleTable(w, track);
    const auto raw = w.Begin("raw ");
    SampleEntryStart(w);
    w.U16(1);                                                     // channels
    w.U16(8);                                                     // bits per sample
    w.U16(0);                                                     // compression id
    w.U16(0);                                                     // packet size
    w.U32(std::min(tracks.SoundRate, kMostMovieSoundRate) << 16); // 16.16 fixed
    w.End(raw);
    w.End(stsd);

    TimeToSample(w, samples, 1);

    // One entry wherever the number of samples per chunk changes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // first chunk, samples
    for (std::size_t i = 0; i < tracks.SoundChunks.size(); ++i) {
        const std::uint32_t size = Held32(tracks.SoundChunks[i].Size);
        if (runs.empty() || runs.back().second != size) {
            runs.emplace_back(Held32(i + 1), size);
        }
    }
    const auto stsc = w.Begin("stsc");
    FullHeader(w);
    w.U32(Held32(runs.size()));
    for (const auto& [firstChunk, size] : runs) {
        w.U32(firstChunk);
        w.U32(size);
        w.U32(1); // sample description 1
    }
    w.End(stsc);

    const auto stsz = w.Begin("stsz");
    FullHeader(w);
    w.U32(1); // every sample is one byte
    w.U32(Held32(samples));
    w.End(stsz);

    ChunkOffsets(w, tracks.SoundChunks);
    CloseTrack(w, track);
}

} // namespace

std::vector<unsigned char> MovieAtom(const MovieTracks& tracks) {
    const bool video = !tracks.Frames.empty();
    const bool sound = !tracks.SoundChunks.empty();
    std::uint64_t samples = 0;
    for (const MediaPiece& chunk : tracks.SoundChunks) {
        samples += chunk.Size;
    }
    const std::uint32_t videoDuration =
        video ? InMovieTime(std::uint64_t{tracks.FrameDuration} * tracks.Frames.size(),
                            tracks.FrameTimeScale)
              : 0;
    const std::uint32_t soundDuration = sound ? InMovieTime(samples, tracks.SoundRate) : 0;

    AtomWriter w;
    const auto moov = w.Begin("moov");
    const auto mvhd = w.Begin("mvhd");
    FullHeader(w);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(kMovieTimeScale);
    w.U32(std::max(videoDuration, soundDuration));
    w.U32(0x00010000); // preferred rate 1.0
    w.U16(0x0100);     // preferred volume 1.0
    w.Zeros(10);       // reserved
    w.IdentityMatrix();
    w.Zeros(6 * 4); // preview, poster, selection and current times
    std::uint32_t nextTrack = 1;
    const std::size_t nextTrackField = w.Size();
    w.U32(0); // next track id, set below
    w.End(mvhd);
    if (video) {
        VideoTrack(w, tracks, nextTrack++);
    }
    if (sound) {
        SoundTrack(w, tracks, nextTrack++);
    }
    for (int i = 0; i < 4; ++i) {
        w.Buffer()[nextTrackField + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(nextTrack >> (24 - 8 * i));
    }
    w.End(moov);
    return std::move(w.Buffer());
}
