#include "engine/ReadCameraMovie.h"

#include "engine/BigEndianValue.h"
#include "framework/File.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kPreviewAtomSize = 20;
constexpr unsigned char kPreviewAtomType[] = {'p', 'n', 'o', 't'};
constexpr std::size_t kFirstBlockSize = 144;
constexpr std::size_t kVariableBlockOffsetInFirst = 74;
constexpr std::size_t kSecondBlockSize = 86;
constexpr std::uint32_t kSmallestVariableOffset = 155; // V of an empty variable block
constexpr std::size_t kThirdBlockSize = 7;
constexpr std::size_t kMediaHeaderSize = 8;
// Media data sizes with a meaning of their own (QuickTime's rule).
constexpr std::uint64_t kToTheEnd = 0;
constexpr std::uint64_t kLongSize = 1;
// Positions are signed 64-bit: a wider claim is as good as endless.
constexpr std::uint64_t kLargestClaim = std::uint64_t{1} << 62;

// Reads exactly count bytes; false when the file ends first.
bool ReadBlock(CFile& movie, unsigned char* buffer, std::size_t count) {
    return movie.Read(buffer, count) == count;
}

// Reads the camera's fixed layout from offset 0 up to and with the media
// data atom's 8-byte header, into header; returns the position behind it, or
// nothing when the file does not begin like the camera's movies or ends first.
std::optional<std::uint64_t> ReadUpToMediaHeader(CFile& movie,
                                                 unsigned char (&header)[kMediaHeaderSize]) {
    unsigned char peek[4];
    if (!ReadBlock(movie, peek, sizeof peek)) {
        return std::nullopt;
    }
    movie.Seek(-4, CFile::current);
    if (BigEndianValue(peek, 4) != kPreviewAtomSize) {
        return std::nullopt;
    }

    unsigned char preview[kPreviewAtomSize];
    if (!ReadBlock(movie, preview, sizeof preview) ||
        !std::equal(std::begin(kPreviewAtomType), std::end(kPreviewAtomType), preview + 4)) {
        return std::nullopt;
    }

    // The blocks up to the media header are read in full (up to 64 KiB in all)
    // even though only V and A are used: the layout is fixed, not parsed.
    std::vector<unsigned char> block(kFirstBlockSize);
    if (!ReadBlock(movie, block.data(), kFirstBlockSize)) {
        return std::nullopt;
    }
    const std::uint32_t v = BigEndianValue(&block[kVariableBlockOffsetInFirst], 2);
    if (v < kSmallestVariableOffset) {
        return std::nullopt;
    }
    const std::size_t variableSize = v - kSmallestVariableOffset;
    block.resize(std::max({kSecondBlockSize, variableSize, kThirdBlockSize}));
    if (!ReadBlock(movie, block.data(), kSecondBlockSize) ||
        !ReadBlock(movie, block.data(), variableSize) ||
        !ReadBlock(movie, block.data(), kThirdBlockSize) ||
        !ReadBlock(movie, header, kMediaHeaderSize)) {
        return std::nullopt;
    }
    return kPreviewAtomSize + kFirstBlockSize + kSecondBlockSize + variableSize + kThirdBlockSize +
           kMediaHeaderSize;
}

// The media data atom's size and the bytes its header takes.
struct MediaAtomSize {
    std::uint64_t Size = 0;
    std::uint64_t HeaderSize = kMediaHeaderSize;
};

// The size that header gives the atom whose 8-byte header ends at position in
// a file of length bytes: by QuickTime's rule, 0 runs to the end of the file
// and 1 reads the 64-bit size that follows (movie stands behind the header);
// nothing when the file ends first or the size is below the header's.
std::optional<MediaAtomSize> ReadMediaAtomSize(CFile& movie,
                                               const unsigned char (&header)[kMediaHeaderSize],
                                               std::uint64_t position, std::uint64_t length) {
    MediaAtomSize atom;
    atom.Size = BigEndianValue(header, 4);
    if (atom.Size == kToTheEnd) {
        // A recording cut off before its size was written: by the QuickTime
        // rule the atom runs to the end of the file.
        atom.Size = length - (position - kMediaHeaderSize);
    } else if (atom.Size == kLongSize) {
        // A 64-bit size behind the type, as a repaired movie past 4 GiB has.
        unsigned char wide[8];
        if (!ReadBlock(movie, wide, sizeof wide)) {
            return std::nullopt;
        }
        atom.Size = std::uint64_t{BigEndianValue(wide, 4)} << 32 | BigEndianValue(wide + 4, 4);
        atom.HeaderSize += sizeof wide;
    }
    if (atom.Size < atom.HeaderSize) {
        return std::nullopt;
    }
    return atom;
}

} // namespace

std::optional<DataArea> ReadCameraMovie(CFile& movie) {
    unsigned char header[kMediaHeaderSize];
    const std::optional<std::uint64_t> behindHeader = ReadUpToMediaHeader(movie, header);
    if (!behindHeader) {
        return std::nullopt;
    }
    const std::uint64_t length = movie.GetLength();
    const std::optional<MediaAtomSize> atom =
        ReadMediaAtomSize(movie, header, *behindHeader, length);
    if (!atom) {
        return std::nullopt;
    }
    const std::uint64_t position = *behindHeader - kMediaHeaderSize + atom->HeaderSize;

    // A huge A in a small file gives the bytes that are there.
    const std::uint64_t available = length > position ? length - position : 0;
    const std::uint64_t claimed =
        std::min<std::uint64_t>(atom->Size - atom->HeaderSize, kLargestClaim);

    DataArea area;
    area.Offset = position;
    area.ClaimedCount = static_cast<std::int64_t>(claimed);
    area.HeaderSize = atom->HeaderSize;
    area.Count = static_cast<std::int64_t>(std::min(claimed, available));
    return area;
}
