#pragma once

#include <cstdint>
#include <optional>

class CFile;

// A picture's size in pixels.
struct FrameSize {
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;

    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The size that the frame header (SOF0 to SOF15) of the JPEG image at
// [offset, offset + size) of file gives. The segments in front of it are
// passed over by their lengths, read with CFile::ReadAt (the file's position
// stays), so a thumbnail inside an APP segment is never taken for the image.
// Nothing when the image ends, its scan begins or a segment is damaged before
// a frame header, or the header gives a width or height of 0. Throws
// CFileException when a read fails (not at the file's end).
std::optional<FrameSize> JpegFrameSize(CFile& file, std::uint64_t offset, std::uint64_t size);
