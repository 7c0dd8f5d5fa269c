#pragma once

#include <cstdint>

// Where a movie's media payload lies in the movie file: Count bytes from
// Offset. Count is the bytes the file held when it was opened, which can be
// fewer than the media atom claims (Declared) when the file was cut short.
struct DataArea {
    std::uint64_t Offset = 0;
    std::int64_t Count = 0;
    std::int64_t Declared = 0;
};
