#include "engine/OpusStream.h"

#include "moviemaker/MovieBuilder.h"

#include <gtest/gtest.h>

TEST(OpusStream, PacketSamplesFromTheTableOfContents) {
    const struct {
        Bytes packet;
        std::uint32_t samples;
    } cases[] = {
        {{0x00}, 480},              // SILK narrowband, 10 ms, one frame
        {{0x18}, 2880},             // SILK, 60 ms
        {{0x60}, 480},              // hybrid, 10 ms
        {{0x68}, 960},              // hybrid, 20 ms
        {{0x80}, 120},              // CELT, 2.5 ms
        {{0xF8, 0x11}, 960},        // CELT fullband, 20 ms
        {{0xF9, 0x11}, 1920},       // code 1: two frames of equal size
        {{0xFA, 0x11}, 1920},       // code 2: two frames of different sizes
        {{0xFB, 0x83, 0x11}, 2880}, // code 3: the count, 3, in the next byte
        {{0xFB}, 0},                // code 3 cut before its count
        {{}, 0},                    // no packet at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpusPacketSamples(c.packet), c.samples)
            << "first byte " << (c.packet.empty() ? -1 : int{c.packet[0]});
    }
}

TEST(OpusStream, ReadsTheIdentificationHeader) {
    const Bytes head{
        'O',  'p',  'u',  's',  'H', 'e', 'a', 'd', // magic
        0x01,                                       // version
        0x01,                                       // channels
        0x38, 0x01,                                 // pre-skip 312, little-endian
        0x40, 0x1F, 0x00, 0x00,                     // input rate 8000
        0xFE, 0xFF,                                 // output gain -2/256 dB
        0x00,                                       // mapping family
    };
    EXPECT_EQ(ReadOpusHead(head), (OpusHead{1, 312, 8000, -2, 0}));

    Bytes version = head;
    version[8] = 0x10; // a later, incompatible format
    EXPECT_EQ(ReadOpusHead(version), std::nullopt);
    Bytes magic = head;
    magic[0] = 'o';
    EXPECT_EQ(ReadOpusHead(magic), std::nullopt);
    EXPECT_EQ(ReadOpusHead(Bytes(head.begin(), head.end() - 1)), std::nullopt);
}
