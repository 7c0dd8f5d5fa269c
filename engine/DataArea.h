#pragma once

#include <cstdint>

// Where a movie's media payload lies in the movie file: Count bytes from
// Offset. Count is the bytes the file held when it was opened, which can be
// fewer than the media atom claims (ClaimedCount) when the file was cut
// short.
struct DataArea {
    std::uint64_t Offset = 0;
    std::int64_t Count = 0;
    // What the media data atom's size claims, less its header (A - 8, or
    // A - 16 with a 64-bit size); more than Count when the file is cut short.
    std::int64_t ClaimedCount = 0;
    // The media data atom's header in front of Offset: 8 bytes, or 16 with a
    // 64-bit size.
    std::uint64_t HeaderSize = 8;
};
