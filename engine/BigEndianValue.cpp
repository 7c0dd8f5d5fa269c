/*
 * Turns numbers into big-endian bytes and back with shifts, so the processor's own byte order does
 * not matter.
 */
#include "engine/BigEndianValue.h"

std::uint32_t BigEndianValue(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void PutBigEndian(unsigned char* at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

void AppendBigEndian(std::vector<unsigned char>& out, std::uint64_t value, int count) {
    out.resize(out.size() + static_cast<std::size_t>(count));
    // The address is taken after resize, which may move the bytes.
    PutBigEndian(out.data() + out.size() - static_cast<std::size_t>(count), value, count);
}
