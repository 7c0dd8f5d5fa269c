/*
 * Takes the coded packets out of two container formats by stepping through their bytes.
 * ReadFlvPackets goes from tag to tag and sorts the bodies into configurations and packets;
 * ReadOggOpusPackets joins page segments into packets first and then splits off the headers. Both
 * copy pieces through Slice, which throws when a length reaches past the data.
 */
#include "PeerPackets.h"

#include "BigEndianAt.h"

#include <stdexcept>
#include <string>

namespace {

// Copies the bytes from start up to, but not including, end.
Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t end) {
    if (end > bytes.size() || start > end) {
        throw std::runtime_error("a piece reaches past the file's end");
    }
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace

FlvPackets ReadFlvPackets(const Bytes& file) {
    // The header: "FLV", version, flags, its own size; then the tags, each
    // behind the size of the one before.
    if (file.size() < 13 || file[0] != 'F' || file[1] != 'L' || file[2] != 'V') {
        throw std::runtime_error("not an FLV file");
    }
    FlvPackets packets;
    // The header's own size stands at byte 5, and 4 bytes of previous tag size follow it: 9 + 4 =
    // 13 for the usual header.
    std::size_t at = BigEndianAt(file, 5, 4) + 4;
    while (at + 11 <= file.size()) {
        const unsigned type = file[at];
        const std::size_t size = BigEndianAt(file, at + 1, 3);
        // 24 bits of milliseconds and 8 more above them.
        const std::int64_t ms = static_cast<std::int64_t>(BigEndianAt(file, at + 4, 3) |
                                                          std::uint64_t{file[at + 7]} << 24);
        const Bytes body = Slice(file, at + 11, at + 11 + size);
        // A tag is an 11-byte header, the body and a 4-byte size behind it. Moving on here lets
        // the branches below ignore a tag of another kind.
        at += 11 + size + 4;
        if (type == 9 && body.size() >= 5 && (body[0] & 0x0F) == 7) { // video, H.264
            if (body[1] == 0) {
                packets.AvcConfiguration = Slice(body, 5, body.size());
            } else if (body[1] == 1) {
                // The composition offset: a signed 24-bit count of milliseconds.
                std::int64_t offset = static_cast<std::int64_t>(BigEndianAt(body, 2, 3));
                // The top bit marks a negative offset: 0xFFFFD8 is 16777176, less 16777216 gives
                // -40 ms.
                if (offset >= 1 << 23) {
                    offset -= 1 << 24;
                }
                // A high nibble of 1 marks a key frame.
                packets.Frames.push_back(
                    {Slice(body, 5, body.size()), (body[0] >> 4) == 1, ms, ms + offset});
            }
        } else if (type == 8 && body.size() >= 2 && (body[0] >> 4) == 10) { // sound, AAC
            (body[1] == 0 ? packets.AacConfiguration : packets.AacPackets.emplace_back()) =
                Slice(body, 2, body.size());
        }
    }
    return packets;
}

OggOpusPackets ReadOggOpusPackets(const Bytes& file) {
    // Pages: "OggS", version, flags, granule, serial, sequence, checksum,
    // then the segment table; a packet runs over segments until one shorter
    // than 255.
    std::vector<Bytes> all;
    Bytes packet;
    for (std::size_t at = 0; at < file.size();) {
        if (file.size() - at < 27 || file[at] != 'O' || file[at + 1] != 'g' ||
            file[at + 2] != 'g' || file[at + 3] != 'S') {
            throw std::runtime_error("no Ogg page at " + std::to_string(at));
        }
        const std::size_t segments = file[at + 26];
        // The segment table has one length byte per segment, and the data starts right behind it.
        std::size_t data = at + 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t length = file.at(at + 27 + i);
            const Bytes piece = Slice(file, data, data + length);
            packet.insert(packet.end(), piece.begin(), piece.end());
            data += length;
            // A packet of 600 bytes comes as 255, 255 and 90; one of 255 needs a closing segment
            // of 0. A page ending on 255 leaves packet open for the next page to continue.
            if (length < 255) {
                all.push_back(std::move(packet));
                packet.clear();
            }
        }
        at = data;
    }
    if (all.size() < 2) {
        throw std::runtime_error("no Opus headers");
    }
    OggOpusPackets packets;
    packets.Head = all[0];
    // The first two packets are the identification and comment headers, so the audio starts at the
    // third.
    packets.Packets.assign(all.begin() + 2, all.end());
    return packets;
}
