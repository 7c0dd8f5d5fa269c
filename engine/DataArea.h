#pragma once

#include "framework/PayloadBuffer.h"
#include <cstdint>

// A movie's media payload in memory: one allocation, filled by one read and
// never changed afterwards. Count is the number of bytes Bytes holds.
struct DataArea {
    PayloadBuffer Bytes;
    std::int64_t Count = 0;
    // What the media data atom's size claims (A - 8); more than Count when
    // the file is cut short.
    std::int64_t ClaimedCount = 0;
};
