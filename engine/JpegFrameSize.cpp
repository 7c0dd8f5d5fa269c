#include "engine/JpegFrameSize.h"

#include "engine/BigEndianValue.h"
#include "engine/JpegMarkers.h"
#include "framework/File.h"

namespace {

using namespace jpeg;

// Segments looked at before giving up: real images have a dozen or so.
constexpr int kMostSegments = 1000;

} // namespace

std::optional<FrameSize> JpegFrameSize(CFile& file, std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t end = offset + size;
    std::uint64_t at = offset + 2; // behind the start marker FF D8
    for (int segment = 0; segment < kMostSegments; ++segment) {
        // A marker (fill bytes FF in front of it are allowed), its length and,
        // for a frame header, precision, height and width.
        unsigned char bytes[9];
        if (at + 2 > end || file.ReadAt(at, bytes, 2) != 2 || bytes[0] != kMarker) {
            return std::nullopt;
        }
        const unsigned char marker = bytes[1];
        if (marker == kMarker) {
            ++at; // a fill byte
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage) {
            return std::nullopt;
        }
        if (StandsAlone(marker)) {
            at += 2;
            continue;
        }
        const std::uint64_t available = end - at;
        const std::size_t want = IsFrameHeader(marker) ? sizeof bytes : 4;
        if (available < want || file.ReadAt(at, bytes, want) != want) {
            return std::nullopt;
        }
        const std::uint32_t length = BigEndianValue(bytes + 2, 2);
        if (length < 2) {
            return std::nullopt;
        }
        if (IsFrameHeader(marker)) {
            FrameSize frame;
            frame.Height = static_cast<std::uint16_t>(BigEndianValue(bytes + 5, 2));
            frame.Width = static_cast<std::uint16_t>(BigEndianValue(bytes + 7, 2));
            if (frame.Width == 0 || frame.Height == 0) {
                return std::nullopt;
            }
            return frame;
        }
        at += 2 + length;
    }
    return std::nullopt;
}
