#pragma once

#include <cstdint>
#include <memory>

// A movie's media payload in memory: one allocation, filled by one read and
// never changed afterwards. Count is the number of bytes Bytes holds.
struct DataArea {
    std::unique_ptr<unsigned char[]> Bytes;
    std::int64_t Count = 0;
};
