#pragma once

#include <cstdint>
#include <optional>
#include <span>

// What an Opus identification header ("OpusHead", as Ogg carries it and as
// browsers' encoders describe their streams) tells a container.
struct OpusHead {
    std::uint8_t Channels = 0;
    // Samples at 48 kHz to drop from the start of the decoded stream.
    std::uint16_t PreSkip = 0;
    std::uint32_t InputSampleRate = 0; // the sound's rate before coding; 0: not told
    std::int16_t OutputGain = 0;       // 8.8 fixed point, in dB
    std::uint8_t MappingFamily = 0;    // 0: mono or stereo, no mapping table

    friend bool operator==(const OpusHead&, const OpusHead&) = default;
};

// The header in bytes: its magic "OpusHead", version 1 (any of the 0x0F
// family the format allows) and at least its 19 bytes. Nothing otherwise.
std::optional<OpusHead> ReadOpusHead(std::span<const unsigned char> bytes);

// How many samples at 48 kHz the Opus packet decodes to, from its table of
// contents byte (and, for code 3, its frame count byte). 0 for an empty or
// cut packet.
std::uint32_t OpusPacketSamples(std::span<const unsigned char> packet);
