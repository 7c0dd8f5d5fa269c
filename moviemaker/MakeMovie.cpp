// korvex-make-movie: writes a camera-style movie that players read too, for
// the tests, the benchmarks and the sample movie.

#include "moviemaker/TestMovie.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing comes before the test because buffered bytes may fail to reach the disk only then. A
    // failed open shows here too, since the stream stays in its failed state.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The picture defaults in parentheses (64x48, 85, 0) repeat those of TestJpegOptions, so the two
// have to change together.
const char kUsage[] = "usage: korvex-make-movie [options] OUT.mov\n"
                      "  --frames N       number of frames (3)\n"
                      "  --size WxH       frame size in pixels (64x48)\n"
                      "  --fps N          frames per second (15)\n"
                      "  --rate HZ        sound rate, 8-bit unsigned mono (8000)\n"
                      "  --quality Q      JPEG quality, 1 to 100 (85)\n"
                      "  --detail D       picture noise, 0 to 127; more detail, bigger frames (0)\n"
                      "  --v V            the media data header at V + 102 (smallest that fits)\n"
                      "  --moov-first     the movie atom before the media data, not after\n"
                      "  --bytes-after N  a free atom of N bytes behind the media data (0)\n"
                      "  --frame-start-in-sound  FF D8 FF in the first sound chunk, as 8-bit\n"
                      "                   sound can hold: a frame more by the markers\n"
                      "  --expect DIR     also write the frames as DIR/1.jpg, DIR/2.jpg, ... and\n"
                      "                   the sound as DIR/sound.raw: what a reader must take out\n"
                      "Prints: frames=N payload=BYTES sound=BYTES v=V\n";

// Exit code 2 marks a wrong command line; a movie that cannot be built or written ends with 1.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "korvex-make-movie: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// The whole text must be a number: "12x" stops at the x and fails. The test for empty text is
// needed because strtoll reads it as 0 and stops at its end, which would pass wherever low is 0. A
// number too long for strtoll comes back as the limit of long long, outside the ranges used here.
// value is overwritten even when the result is false.
bool ToInt(const std::string& text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    TestMovieOptions options;
    std::string output;
    std::string expectFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option that takes a value has to be named here as well as in the branches below. Left
        // out here, a numeric one would end as an unexpected argument; named only here, it would
        // be stored as BytesAfterMedia by the last else.
        const bool takesValue = arg == "--frames" || arg == "--size" || arg == "--fps" ||
                                arg == "--rate" || arg == "--quality" || arg == "--detail" ||
                                arg == "--v" || arg == "--bytes-after" || arg == "--expect";
        // This comes before argv[++i], which would otherwise step past the last argument. The next
        // argument is taken as the value even when it begins with a dash.
        if (takesValue && i + 1 >= argc) {
            return Usage(arg + " needs a value");
        }
        const std::string value = takesValue ? argv[++i] : std::string();
        long long n = 0;
        if (arg == "--size") {
            long long w = 0;
            long long h = 0;
            // "320x240" is split at the first small x into 320 and 240. In "320x240x2" the second
            // part is "240x2", which ToInt refuses.
            const auto x = value.find('x');
            if (x == std::string::npos || !ToInt(value.substr(0, x), 1, 65500, w) ||
                !ToInt(value.substr(x + 1), 1, 65500, h)) {
                return Usage("bad --size " + value);
            }
            options.Picture.Width = static_cast<int>(w);
            options.Picture.Height = static_cast<int>(h);
        } else if (arg == "--moov-first") {
            options.MovieAtomFirst = true;
        } else if (arg == "--frame-start-in-sound") {
            options.FrameStartInSound = true;
        } else if (arg == "--expect") {
            expectFolder = value;
        } else if (takesValue) {
            // This range is only the outer one, shared by the numeric options. The narrower
            // limits, such as quality from 1 to 100 or at least one frame, are checked by
            // BuildTestMovie and EncodeTestJpeg, whose exceptions are caught below.
            if (!ToInt(value, 0, 0xFFFFFFFF, n)) {
                return Usage("bad number for " + arg + ": " + value);
            }
            if (arg == "--frames") {
                options.Frames = static_cast<int>(n);
            } else if (arg == "--fps") {
                options.FramesPerSecond = static_cast<int>(n);
            } else if (arg == "--rate") {
                options.SoundRate = static_cast<int>(n);
            } else if (arg == "--quality") {
                options.Picture.Quality = static_cast<int>(n);
            } else if (arg == "--detail") {
                options.Picture.Detail = static_cast<int>(n);
            } else if (arg == "--v") {
                // V has two bytes in the file. Without this test the cast would cut 65691 to 155
                // and build a different movie from the one asked for.
                if (n > 0xFFFF) {
                    return Usage("--v is a 16-bit value");
                }
                options.V = static_cast<std::uint16_t>(n);
            } else {
                // Only --bytes-after gets here, as --size and --expect have their own branches
                // above.
                options.BytesAfterMedia = static_cast<std::uint32_t>(n);
            }
        } else if (arg.rfind("-", 0) == 0 || !output.empty()) {
            // A second output name ends here just like an unknown option, so an output name cannot
            // begin with a dash.
            return Usage("unexpected argument " + arg);
        } else {
            output = arg;
        }
    }
    // Tested after the loop, because the output name may stand before, between or after the
    // options.
    if (output.empty()) {
        return Usage("no output file given");
    }

    try {
        const TestMovie movie = BuildTestMovie(options);
        WriteFile(output, movie.File);
        std::size_t payload = 0;
        // Files are numbered from 1 while the index starts at 0. The expected folder must already
        // exist, since opening a stream creates no folders.
        for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
            payload += movie.Frames[i].size() + movie.SoundChunks[i].size();
            if (!expectFolder.empty()) {
                WriteFile(expectFolder + "/" + std::to_string(i + 1) + ".jpg", movie.Frames[i]);
            }
        }
        const std::vector<unsigned char> sound = movie.Sound();
        if (!expectFolder.empty()) {
            WriteFile(expectFolder + "/sound.raw", sound);
        }
        // This prints the V the movie was built with, so a caller who gave no --v still learns
        // that the media data header lies at V + 102.
        std::printf("frames=%zu payload=%zu sound=%zu v=%u\n", movie.Frames.size(), payload,
                    sound.size(), static_cast<unsigned>(movie.V));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvex-make-movie: %s\n", e.what());
        return 1;
    }
    return 0;
}
