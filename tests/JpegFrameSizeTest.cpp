/*
 * Checks that JpegFrameSize gets the size from the frame header of a JPEG lying inside a larger
 * file, and gives no value when the image is malformed, cut short or reaches its scan first.
 * Segment and FrameHeader build the pieces, Concat joins them into an image, and the test writes
 * each image between filler bytes and reads it through CFile.
 */
#include "engine/JpegFrameSize.h"

#include "framework/File.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// A segment: FF, its marker, its length (counting itself) and its body.
Bytes Segment(unsigned char marker, const Bytes& body) {
    // A 9-byte frame header body gives 11, stored high byte first as 00 0B. Two bytes hold the
    // length, so a body may have at most 65533.
    const std::size_t length = body.size() + 2;
    return Concat({{0xFF, marker, static_cast<unsigned char>(length >> 8),
                    static_cast<unsigned char>(length)},
                   body});
}

// A frame header's body: precision, height, width, one component.
Bytes FrameHeader(std::uint16_t width, std::uint16_t height) {
    // Height comes before width, each high byte first: 640 by 480 gives 01 E0 02 80.
    return {8,
            static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(height),
            static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(width),
            1,
            1,
            0x11,
            0};
}

const Bytes kStart = {0xFF, 0xD8};
// The length covers the scan's header only; the coded bytes behind it have none, and FF D9 ends
// the image.
const Bytes kScan = Concat({Segment(0xDA, {1, 1, 0, 0, 63, 0}), {0x12, 0x34, 0xFF, 0xD9}});
const Bytes kApp0 = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});

} // namespace

// Segments must be stepped over by their length: a plain search for FF C0 would stop in the
// thumbnail and give 160 by 120.
TEST(JpegFrameSize, ReadsTheFrameHeaderBehindTheSegmentsInFrontOfIt) {
    // An APP1 segment holding a whole thumbnail, frame header and all.
    const Bytes thumbnail = Segment(
        0xE1,
        Concat({{'E', 'x', 'i', 'f', 0, 0}, kStart, Segment(0xC0, FrameHeader(160, 120)), kScan}));
    const struct {
        const char* name;
        Bytes image;
        std::optional<FrameSize> expected;
    } cases[] = {
        {"baseline behind APP0",
         Concat({kStart, kApp0, Segment(0xC0, FrameHeader(640, 480)), kScan}), FrameSize{640, 480}},
        {"progressive", Concat({kStart, Segment(0xC2, FrameHeader(320, 240)), kScan}),
         FrameSize{320, 240}},
        {"a thumbnail's header in APP1 is passed over",
         Concat({kStart, thumbnail, Segment(0xC0, FrameHeader(640, 480)), kScan}),
         FrameSize{640, 480}},
        {"a Huffman table (C4) is no frame header",
         Concat({kStart, Segment(0xC4, {0, 1, 2, 3, 4, 5, 6, 7, 8}),
                 Segment(0xC1, FrameHeader(64, 48)), kScan}),
         FrameSize{64, 48}},
        {"fill bytes in front of a marker",
         Concat({kStart, {0xFF, 0xFF}, Segment(0xC0, FrameHeader(64, 48)), kScan}),
         FrameSize{64, 48}},
        {"the scan before any frame header", Concat({kStart, kApp0, kScan}), std::nullopt},
        {"cut inside the frame header", Concat({kStart, Bytes{0xFF, 0xC0, 0, 17, 8, 0}}),
         std::nullopt},
        {"a width of 0", Concat({kStart, Segment(0xC0, FrameHeader(0, 48)), kScan}), std::nullopt},
        {"a segment length below 2", Concat({kStart, Bytes{0xFF, 0xE0, 0, 1}, kScan}),
         std::nullopt},
        {"no marker where one must be", Concat({kStart, Bytes{0x00, 0xC0}, kScan}), std::nullopt},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Behind other bytes, as a frame lies in a movie.
        const Bytes file = Concat({Bytes(5, 0xAA), c.image, Bytes(3, 0xBB)});
        WriteFile(folder / "f", file);
        CFile in(folder / "f", CFile::modeRead);
        // Offset 5 skips the AA filler, and the size leaves out the BB bytes behind the image.
        EXPECT_EQ(JpegFrameSize(in, 5, c.image.size()), c.expected);
        // A seek by 0 reports the position, which must still be 0 after the call.
        EXPECT_EQ(in.Seek(0, CFile::current), 0u);
    }
}
