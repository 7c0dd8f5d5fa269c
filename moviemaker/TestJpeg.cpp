/*
 * Draws RGB pictures by formula and compresses them in memory with libjpeg. EncodeTestJpeg checks
 * the options, lets Pixels draw the whole picture, and then feeds the compressor one row at a
 * time. A pixel depends only on the options, its position and the frame number, so the same call
 * draws the same picture again.
 */
#include "moviemaker/TestJpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// Even, so that the band reaches the full height exactly at the middle frame, 23.
constexpr int kBandCycle = 46; // frames

// A small deterministic hash, so every run makes the same pictures.
std::uint32_t Noise(std::uint32_t x, std::uint32_t y, std::uint32_t frame) {
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ frame * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Jitter can push a colour out of range; without the limits 260 would wrap round to 4.
unsigned char Clamp(int value) {
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

std::vector<unsigned char> Pixels(const TestJpegOptions& options, int frameNumber) {
    const int width = options.Width;
    const int height = options.Height;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // The disc moves 7 pixels a frame and starts again at the left: at width 64, frame 10 puts it
    // at 70 % 64 = 6.
    const int discX = (frameNumber * 7) % width;
    const int discY = height / 2;
    const int radius = height / 4 + 1;
    // The noisy band grows from a quarter to all of the picture and back, so
    // frame sizes vary the way they do in footage.
    const int cycle = frameNumber % kBandCycle;
    // At height 48 the band has 12 rows in frame 0 and all 48 in frame 23. Frame 30 is on the way
    // back with a rise of 16, giving 12 + 36 * 16 / 23 = 37 rows.
    const int rise = cycle < kBandCycle / 2 ? cycle : kBandCycle - cycle;
    const int bandHeight = height / 4 + (height - height / 4) * rise / (kBandCycle / 2);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inDisc =
                (x - discX) * (x - discX) + (y - discY) * (y - discY) < radius * radius;
            const std::uint32_t noise =
                Noise(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                      static_cast<std::uint32_t>(frameNumber));
            // Detail 8 gives noise % 17 - 8, a value from -8 to 8. The three colours of a pixel
            // share it.
            const int jitter =
                y >= bandHeight || options.Detail == 0
                    ? 0
                    : static_cast<int>(noise % (2u * options.Detail + 1)) - options.Detail;
            const int red = inDisc ? 230 : 255 * x / width;
            const int green = inDisc ? 40 : 255 * y / height;
            const int blue = (frameNumber * 13) % 256;
            rgb[at++] = Clamp(red + jitter);
            rgb[at++] = Clamp(green + jitter);
            rgb[at++] = Clamp(blue + jitter);
        }
    }
    return rgb;
}

} // namespace

std::vector<unsigned char> EncodeTestJpeg(const TestJpegOptions& options, int frameNumber) {
    // These checks come before Pixels, which divides by the width and height, and before the
    // compressor exists, so the throw leaves nothing to release.
    if (options.Width < 1 || options.Height < 1 || options.Width > 65500 ||
        options.Height > 65500 || options.Quality < 1 || options.Quality > 100 ||
        options.Detail < 0 || options.Detail > 127) {
        throw std::invalid_argument("picture size, quality or detail out of range");
    }
    const std::vector<unsigned char> rgb = Pixels(options, frameNumber);

    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    // The error handler must be set before jpeg_create_compress, which can already report errors.
    // The standard one prints its message and exits the program; it does not throw.
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);

    // A null buffer of size 0 makes libjpeg allocate the output itself with malloc and leave it to
    // the caller to free.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&compressor, &output, &outputSize);
    compressor.image_width = static_cast<JDIMENSION>(options.Width);
    compressor.image_height = static_cast<JDIMENSION>(options.Height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also set a quality
    // of their own, so ours comes after them.
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, options.Quality, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    const std::size_t stride = static_cast<std::size_t>(options.Width) * 3;
    while (compressor.next_scanline < compressor.image_height) {
        auto* row = const_cast<unsigned char*>(rgb.data() + compressor.next_scanline * stride);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);

    // Destroying the compressor does not free the output. The owner frees it even when copying it
    // into the vector throws.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(output, &std::free);
    return std::vector<unsigned char>(output, output + outputSize);
}
