#pragma once

#include "framework/PayloadBuffer.h"
#include <cstdint>

// A movie's media payload in memory: one allocation, filled by one read and
// never changed afterwards. Count is the number of bytes Bytes holds.
struct DataArea {
    PayloadBuffer Bytes;
    std::int64_t Count = 0;
};
