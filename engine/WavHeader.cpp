#include "engine/WavHeader.h"

#include <algorithm>
#include <cstring>

namespace {

void PutLittleEndian(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace

std::array<unsigned char, kWavHeaderSize> WavHeader(std::uint32_t rate, std::uint64_t dataBytes,
                                                    bool padded) {
    // An odd data chunk is followed by a pad byte, which the RIFF size counts.
    constexpr std::uint64_t kLargest = 0xFFFFFFFFu - kWavHeaderSize;
    const auto data = static_cast<std::uint32_t>(std::min(dataBytes, kLargest));
    const std::uint32_t riff =
        static_cast<std::uint32_t>(kWavHeaderSize - 8) + data + (padded ? data & 1 : 0);

    std::array<unsigned char, kWavHeaderSize> header{};
    unsigned char* at = header.data();
    std::memcpy(at + 0, "RIFF", 4);
    PutLittleEndian(at + 4, riff, 4);
    std::memcpy(at + 8, "WAVE", 4);
    std::memcpy(at + 12, "fmt ", 4);
    PutLittleEndian(at + 16, 16, 4);   // size of the format chunk
    PutLittleEndian(at + 20, 1, 2);    // PCM
    PutLittleEndian(at + 22, 1, 2);    // mono
    PutLittleEndian(at + 24, rate, 4); // samples a second
    PutLittleEndian(at + 28, rate, 4); // bytes a second: one byte a sample
    PutLittleEndian(at + 32, 1, 2);    // bytes a sample frame
    PutLittleEndian(at + 34, 8, 2);    // bits a sample
    std::memcpy(at + 36, "data", 4);
    PutLittleEndian(at + 40, data, 4);
    return header;
}
