/*
 * Builds one synthetic frame at the end of a buffer: 25 fixed header bytes, a random body and a
 * two-byte end marker.
 */
#include "JpegLikeFrame.h"

void AppendJpegLikeFrame(std::vector<unsigned char>& out, std::mt19937& random, int size) {
    std::uniform_int_distribution<int> byte(0, 255);
    out.insert(out.end(), {
                              0xFF, 0xD8,                                     // start of image
                              0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x01, 0xE0, 0x02, // SOF0: 8 bits, 480
                              0x80, 0x01, 0x01, 0x11, 0x00, // x 640, one component
                              0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, // SOS: that component
                              0x3F, 0x00,                                     // the whole band
                          });
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(byte(random));
        out.push_back(b);
        // The added 00 keeps a random FF from forming a marker such as FF D9 with the next byte;
        // size does not count it.
        if (b == 0xFF) {
            out.push_back(0x00);
        }
    }
    out.insert(out.end(), {0xFF, 0xD9});
}
