#include "JpegLikeFrame.h"

void AppendJpegLikeFrame(std::vector<unsigned char>& out, std::mt19937& random, int size) {
    std::uniform_int_distribution<int> byte(0, 255);
    out.insert(out.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(byte(random));
        out.push_back(b);
        if (b == 0xFF) {
            out.push_back(0x00);
        }
    }
    out.insert(out.end(), {0xFF, 0xD9});
}
