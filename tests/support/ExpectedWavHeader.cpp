#include "ExpectedWavHeader.h"

Bytes ExpectedWavHeader(std::uint32_t rate, std::uint32_t data) {
    const auto le = [](std::uint32_t value, int bytes) {
        Bytes out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        return out;
    };
    return Concat({{'R', 'I', 'F', 'F'},
                   le(36 + data + data % 2, 4), // the pad byte counts
                   {'W', 'A', 'V', 'E'},
                   {'f', 'm', 't', ' '},
                   le(16, 4), // the format chunk's size
                   le(1, 2),  // PCM
                   le(1, 2),  // mono
                   le(rate, 4),
                   le(rate, 4), // samples and bytes a second
                   le(1, 2),
                   le(8, 2), // one byte a sample, 8 bits
                   {'d', 'a', 't', 'a'},
                   le(data, 4)});
}
