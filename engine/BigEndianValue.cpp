#include "engine/BigEndianValue.h"

std::uint32_t BigEndianValue(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}
