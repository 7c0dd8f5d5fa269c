/*
 * Splits a movie held in memory into pictures and sound without copying a byte. FloorPayload
 * checks the layout and finds the payload's range. WalkFloor then scans that range for start and
 * end markers and hands a FloorOutput pointers into it, each picture before the sound that follows
 * it. Walk only a range for which FloorPayload returned true.
 */
#include "FloorWalk.h"

#include <cstring>

namespace {

// The position of the first FF D8 FF at or after `from`, or `count`.
std::size_t FindStart(const unsigned char* data, std::size_t count, std::size_t from) {
    while (from + 3 <= count) {
        // The search leaves out the last two bytes, so at + 1 and at + 2 stay inside the data.
        const void* ff = std::memchr(data + from, 0xFF, count - 2 - from);
        if (ff == nullptr) {
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - data);
        if (data[at + 1] == 0xD8 && data[at + 2] == 0xFF) {
            return at;
        }
        from = at + 1;
    }
    return count;
}

// The position of the first FF D9 at or after `from`, or `count`.
std::size_t FindEnd(const unsigned char* data, std::size_t count, std::size_t from) {
    while (from + 2 <= count) {
        const void* ff = std::memchr(data + from, 0xFF, count - 1 - from);
        if (ff == nullptr) {
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - data);
        if (data[at + 1] == 0xD9) {
            return at;
        }
        from = at + 1;
    }
    return count;
}

std::size_t BigEndian(const unsigned char* bytes, int n) {
    std::size_t value = 0;
    for (int i = 0; i < n; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

} // namespace

bool FloorPayload(const unsigned char* file, std::size_t size, std::size_t& start,
                  std::size_t& count) {
    if (size < 96) {
        return false;
    }
    // With 00 1A at offset 94, header is 26 + 102 = 128; a length of 1008 read there gives start
    // 136 and count 1000.
    const std::size_t header = BigEndian(file + 94, 2) + 102;
    if (size < header + 8) {
        return false;
    }
    const std::size_t atom = BigEndian(file + header, 4);
    // The check above keeps size - header from wrapping below zero.
    if (atom < 8 || atom > size - header) {
        return false;
    }
    start = header + 8;
    count = atom - 8;
    return true;
}

std::size_t WalkFloor(const unsigned char* payload, std::size_t count, FloorOutput& output) {
    std::size_t frames = 0;
    std::size_t start = FindStart(payload, count, 0);
    while (start < count) {
        // FF D9 cannot begin at start + 1, which holds D8.
        const std::size_t end = FindEnd(payload, count, start + 2);
        // A picture with no end marker is dropped, and the walk ends.
        if (end == count) {
            break;
        }
        // With no further start this is count, so the last picture's sound runs to the payload's
        // end.
        const std::size_t next = FindStart(payload, count, end + 2);
        output.Picture(frames++, payload + start, end + 2 - start);
        if (next > end + 2) {
            output.Sound(payload + end + 2, next - end - 2);
        }
        start = next;
    }
    return frames;
}
