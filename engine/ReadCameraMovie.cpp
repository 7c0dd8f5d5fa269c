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

} // namespace

std::optional<DataArea> ReadCameraMovie(CFile& movie) {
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
    block.resize(std::max({kSecondBlockSize, variableSize, kThirdBlockSize, kMediaHeaderSize}));
    if (!ReadBlock(movie, block.data(), kSecondBlockSize) ||
        !ReadBlock(movie, block.data(), variableSize) ||
        !ReadBlock(movie, block.data(), kThirdBlockSize) ||
        !ReadBlock(movie, block.data(), kMediaHeaderSize)) {
        return std::nullopt;
    }
    std::uint64_t position = kPreviewAtomSize + kFirstBlockSize + kSecondBlockSize + variableSize +
                             kThirdBlockSize + kMediaHeaderSize;
    const std::uint64_t length = movie.GetLength();
    std::uint64_t atomSize = BigEndianValue(block.data(), 4);
    std::uint64_t headerSize = kMediaHeaderSize;
    if (atomSize == kToTheEnd) {
        // A recording cut off before its size was written: by the QuickTime
        // rule the atom runs to the end of the file.
        atomSize = length - (position - kMediaHeaderSize);
    } else if (atomSize == kLongSize) {
        // A 64-bit size behind the type, as a repaired movie past 4 GiB has.
        unsigned char wide[8];
        if (!ReadBlock(movie, wide, sizeof wide)) {
            return std::nullopt;
        }
        atomSize = std::uint64_t{BigEndianValue(wide, 4)} << 32 | BigEndianValue(wide + 4, 4);
        headerSize += sizeof wide;
        position += sizeof wide;
    }
    if (atomSize < headerSize) {
        return std::nullopt;
    }

    // A huge A in a small file gives the bytes that are there.
    const std::uint64_t available = length > position ? length - position : 0;
    const std::uint64_t claimed = std::min<std::uint64_t>(atomSize - headerSize, kLargestClaim);

    DataArea area;
    area.Offset = position;
    area.ClaimedCount = static_cast<std::int64_t>(claimed);
    area.HeaderSize = headerSize;
    area.Count = static_cast<std::int64_t>(std::min(claimed, available));
    return area;
}
