/*
 * Finds the payload through V, the 16-bit value at 94: the media atom's header lies at V + 102 and
 * its payload at V + 110, or 8 bytes later with a 64-bit size.
 */
#include "ExpectedPayload.h"

#include "BigEndianAt.h"

#include <algorithm>
#include <cstdint>

std::optional<Bytes> ExpectedPayload(const Bytes& file) {
    const std::size_t size = file.size();
    const unsigned char pnot[] = {'p', 'n', 'o', 't'};
    if (size < 20 || BigEndianAt(file, 0, 4) != 20 ||
        !std::equal(std::begin(pnot), std::end(pnot), file.begin() + 4)) {
        return std::nullopt;
    }
    if (size < 164) { // V lies in the first fixed block, at 94
        return std::nullopt;
    }
    const std::size_t v = BigEndianAt(file, 94, 2);
    std::size_t payloadOffset = v + 110;
    // The length test also covers the 8-byte atom header read next.
    if (v < 155 || size < payloadOffset) {
        return std::nullopt;
    }
    std::uint64_t atomSize = BigEndianAt(file, v + 102, 4);
    std::uint64_t header = 8;
    if (atomSize == 0) {
        atomSize = size - (v + 102); // to the end of the file
    } else if (atomSize == 1) {
        header = 16; // a 64-bit size behind the type
        if (size < payloadOffset + 8) {
            return std::nullopt;
        }
        atomSize = BigEndianAt(file, v + 110, 8);
        payloadOffset += 8;
    }
    // Without this test the subtraction below would wrap.
    if (atomSize < header) {
        return std::nullopt;
    }
    // With V = 155 the payload starts at 265; an atom size of 108 asks for 100 bytes, but a
    // 300-byte file gives 35.
    const std::uint64_t count = std::min<std::uint64_t>(atomSize - header, size - payloadOffset);
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(payloadOffset);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
}
