#pragma once

#include "moviemaker/MovieBuilder.h"

#include <cstdint>
#include <vector>

// The coded packets a peer encoder (ffmpeg) wrote into a container, read back
// plainly, to be fed to our MP4 writer. Throws std::runtime_error when the
// bytes do not hold what the container's layout says.

struct PeerFrame {
    Bytes Data; // NAL units each behind its 4-byte length
    bool Key = false;
    std::int64_t DecodeMs = 0;
    std::int64_t PresentMs = 0;
};

// What an FLV file of H.264 and AAC holds: each stream's configuration (the
// AVCDecoderConfigurationRecord, the AudioSpecificConfig) and its packets in
// the file's order, which is the decoding order.
struct FlvPackets {
    Bytes AvcConfiguration;
    std::vector<PeerFrame> Frames;
    Bytes AacConfiguration;
    std::vector<Bytes> AacPackets;
};

FlvPackets ReadFlvPackets(const Bytes& file);

// What an Ogg Opus file holds: its identification header ("OpusHead") and its
// audio packets, the comment header left out.
struct OggOpusPackets {
    Bytes Head;
    std::vector<Bytes> Packets;
};

OggOpusPackets ReadOggOpusPackets(const Bytes& file);
