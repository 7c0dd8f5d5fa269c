#pragma once

#include <cstdint>

// The half-open range [Start, End) of positions in a data area; empty when
// End is not greater than Start.
struct ByteRange {
    std::int64_t Start = 0;
    std::int64_t End = 0;

    bool IsEmpty() const { return End <= Start; }
    std::int64_t Size() const { return IsEmpty() ? 0 : End - Start; }

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
