/*
 * Shifts bytes into one integer, so that 0x01 0x02 gives 0x0102, 258.
 */
#include "BigEndianAt.h"

std::uint64_t BigEndianAt(const Bytes& bytes, std::size_t offset, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}
