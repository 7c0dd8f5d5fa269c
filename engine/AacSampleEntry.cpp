/*
 * Builds the esds descriptors from the inside out: a descriptor's length stands before its body,
 * so each body is complete before Descriptor wraps it and the result goes into the next one. The
 * boxes around them work the other way, opened first and given their sizes by End. BitRates
 * supplies the two rates from the packets' sizes and durations.
 */
#include "engine/AacSampleEntry.h"

#include "engine/BigEndianValue.h"
#include "engine/Mp4BoxFields.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// An MPEG-4 descriptor: its tag, its length in 7-bit groups, its body.
std::vector<unsigned char> Descriptor(std::uint8_t tag, const std::vector<unsigned char>& body) {
    std::vector<unsigned char> bytes{tag};
    std::vector<unsigned char> length;
    std::size_t size = body.size();
    // Runs at least once, so an empty body still gets a length byte of 0. The lowest group comes
    // out first and is pushed back by the later ones: 200 bytes give 0x48, then 1, written as 0x81
    // 0x48.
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
    // Slides a window [first, end) over the packets, with bytes and time as its sums; end never
    // moves back, so one pass is enough. At a rate of 48000 with packets of 1024, a window takes
    // 46 packets (47104), as a 47th would reach 48128.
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
            // This packet alone lasts longer than a second. Moving end past it lets the next
            // window start empty, with both sums at 0.
            end = first + 1;
        }
    }
    return {Held32(most * 8), Held32(Rescaled(Sum(packets.Sizes) * 8, Held32(duration), rate))};
}

} // namespace

void AacSampleEntry(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets,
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
    // The field has three bytes; without the cap a size of 0x1000000 would lose its top byte and
    // read as 0.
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
