/*
 * Reads what a container needs from Opus data without decoding any sound: the stream's
 * identification header, and a packet's length from its first one or two bytes.
 */
#include "engine/OpusStream.h"

#include <algorithm>
#include <iterator>

namespace {

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    // Starts at the last byte, the most significant: 0x38, 0x01 gives 0x0138, or 312.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

std::optional<OpusHead> ReadOpusHead(std::span<const unsigned char> bytes) {
    static constexpr unsigned char kMagic[] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
    // The size is tested first, so neither the comparison nor the field reads up to byte 18 leave
    // the span.
    if (bytes.size() < 19 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
        return std::nullopt;
    }
    // Versions 0x01 to 0x0F share this layout; a higher nibble is another
    // format.
    if (bytes[8] == 0 || bytes[8] > 0x0F) {
        return std::nullopt;
    }
    OpusHead head;
    head.Channels = bytes[9];
    head.PreSkip = static_cast<std::uint16_t>(LittleEndian(&bytes[10], 2));
    head.InputSampleRate = LittleEndian(&bytes[12], 4);
    head.OutputGain = static_cast<std::int16_t>(LittleEndian(&bytes[16], 2));
    head.MappingFamily = bytes[18];
    return head;
}

std::uint32_t OpusPacketSamples(std::span<const unsigned char> packet) {
    if (packet.empty()) {
        return 0;
    }
    const unsigned configuration = packet[0] >> 3;
    // A frame's length in units of 2.5 ms (120 samples at 48 kHz): SILK
    // (0-11) 10, 20, 40, 60 ms; hybrid (12-15) 10, 20 ms; CELT (16-31) 2.5,
    // 5, 10, 20 ms.
    static constexpr std::uint32_t kSilk[] = {4, 8, 16, 24};
    static constexpr std::uint32_t kHybrid[] = {4, 8};
    static constexpr std::uint32_t kCelt[] = {1, 2, 4, 8};
    // Within each mode the lengths repeat in order, so the remainder picks one: configuration 31
    // gives 31 % 4 = 3, or 8 units.
    const std::uint32_t frame = configuration < 12   ? kSilk[configuration % 4]
                                : configuration < 16 ? kHybrid[configuration % 2]
                                                     : kCelt[configuration % 4];
    std::uint32_t frames = 0;
    switch (packet[0] & 3) {
    case 0:
        frames = 1;
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        if (packet.size() < 2) {
            return 0;
        }
        // The low six bits hold the count; the upper two are flags.
        frames = packet[1] & 0x3F;
        break;
    }
    // A first byte of 0xFC means configuration 31 and code 0: 1 * 8 * 120 = 960 samples, or 20 ms.
    return frames * frame * 120;
}
