#include "engine/Mp4Writer.h"

#include "engine/AtomWriter.h"
#include "engine/BigEndianValue.h"
#include "engine/OpusStream.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A chunk ends once it holds this much of its track's time or these many
// bytes: short enough that the two tracks lie interleaved in the file, long
// enough that the tables and media data headers stay small.
constexpr std::uint64_t kChunkSeconds = 1;
constexpr std::size_t kChunkBytes = 1 << 20;

// A media data box's header: its 32-bit size, then its type. A chunk stays
// below 2 MiB, or holds one sample smaller than 4 GiB less the header.
constexpr std::size_t kMediaDataHeader = 8;
constexpr unsigned char kMediaData[] = {'m', 'd', 'a', 't'};

// AAC-LC's packets each decode to this many samples.
constexpr std::uint32_t kAacPacketSamples = 1024;

std::vector<unsigned char> FileTypeBox(bool opus) {
    AtomWriter w;
    const auto ftyp = w.Begin("ftyp");
    w.Type("isom");
    w.U32(0x200); // minor version
    // What a reader needs: the base format with edit lists and sample groups
    // (iso2), H.264 (avc1), the MP4 file format (mp41), and Opus's own brand.
    for (const char* brand : {"isom", "iso2", "avc1", "mp41"}) {
        w.Type(brand);
    }
    if (opus) {
        w.Type("Opus");
    }
    w.End(ftyp);
    return std::move(w.Buffer());
}

} // namespace

Mp4Writer::Mp4Writer(Mp4Sink& sink, std::optional<Mp4Video> video, std::optional<Mp4Sound> sound)
    : m_sink(sink), m_video(std::move(video)), m_sound(std::move(sound)) {
    const auto ftyp = FileTypeBox(m_sound && m_sound->Codec == Mp4SoundCodec::Opus);
    Hand(ftyp);
}

void Mp4Writer::AddFrame(std::span<const unsigned char> frame, bool sync, std::uint32_t presented) {
    Mp4TrackSamples& samples = m_frames.Samples;
    if (sync) {
        samples.Sync.push_back(static_cast<std::uint32_t>(samples.Sizes.size() + 1));
    }
    samples.Presented.push_back(presented);
    Add(m_frames, frame, m_video->Rate.FrameDuration, m_video->Rate.TimeScale);
}

void Mp4Writer::AddSound(std::span<const unsigned char> packet) {
    const std::uint32_t duration =
        m_sound->Codec == Mp4SoundCodec::Aac ? kAacPacketSamples : OpusPacketSamples(packet);
    Add(m_packets, packet, duration, m_sound->SampleRate);
}

void Mp4Writer::Finish() {
    Flush(m_frames);
    Flush(m_packets);
    const auto moov = Mp4MovieBox(m_video, m_frames.Samples, m_sound, m_packets.Samples);
    Hand(moov);
}

void Mp4Writer::Add(Track& track, std::span<const unsigned char> sample, std::uint32_t duration,
                    std::uint32_t timeScale) {
    track.Samples.Sizes.push_back(static_cast<std::uint32_t>(sample.size()));
    track.Samples.Durations.push_back(duration);
    if (sample.size() >= kChunkBytes) {
        // A chunk of its own, handed on as it is rather than copied.
        Flush(track);
        std::vector<unsigned char> header;
        AppendBigEndian(header, kMediaDataHeader + sample.size(), 4);
        header.insert(header.end(), std::begin(kMediaData), std::end(kMediaData));
        track.Samples.ChunkOffsets.push_back(m_size + kMediaDataHeader);
        track.Samples.ChunkSamples.push_back(1);
        Hand(header);
        Hand(sample);
        return;
    }
    if (track.Pending.empty()) {
        track.Pending.resize(kMediaDataHeader);
    }
    track.Pending.insert(track.Pending.end(), sample.begin(), sample.end());
    ++track.PendingSamples;
    track.PendingDuration += duration;
    if (track.Pending.size() >= kChunkBytes + kMediaDataHeader ||
        track.PendingDuration >= kChunkSeconds * timeScale) {
        Flush(track);
    }
}

void Mp4Writer::Flush(Track& track) {
    if (track.PendingSamples == 0) {
        return;
    }
    PutBigEndian(track.Pending.data(), track.Pending.size(), 4);
    std::copy(std::begin(kMediaData), std::end(kMediaData), track.Pending.begin() + 4);
    track.Samples.ChunkOffsets.push_back(m_size + kMediaDataHeader);
    track.Samples.ChunkSamples.push_back(track.PendingSamples);
    Hand(track.Pending);
    track.Pending.clear();
    track.PendingSamples = 0;
    track.PendingDuration = 0;
}

void Mp4Writer::Hand(std::span<const unsigned char> bytes) {
    m_sink.Write(bytes);
    m_size += bytes.size();
}
