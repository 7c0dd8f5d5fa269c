#include "BenchMovie.h"

#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <map>
#include <random>

namespace {

Bytes Payload(const MovieKind& kind) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameSize(kind.smallest, kind.largest);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out;
    for (int frame = 0; frame < kind.frames; ++frame) {
        out.insert(out.end(), {0xFF, 0xD8, 0xFF, 0xE0});
        const int size = frameSize(random);
        for (int i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(byte(random));
            out.push_back(b);
            if (b == 0xFF) {
                out.push_back(0x00);
            }
        }
        out.insert(out.end(), {0xFF, 0xD9});
        for (int i = 0; i < 533; ++i) {
            out.push_back(static_cast<unsigned char>(96 + byte(random) % 64));
        }
    }
    return out;
}

} // namespace

const std::string& BenchMovie(int kind) {
    static TempFolder folder;
    static std::map<int, std::string> made;
    if (const auto found = made.find(kind); found != made.end()) {
        return found->second;
    }
    MovieBuilder movie;
    movie.payload = Payload(kKinds[kind]);
    const std::string path = folder / ("movie" + std::to_string(kind) + ".mov");
    WriteFile(path, movie.Build());
    return made.emplace(kind, path).first->second;
}
