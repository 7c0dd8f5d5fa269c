/*
 * Rebuilds what a movie should contain from plain files beside it: numbered pictures become the
 * frames and one raw file the sound, each read through a UTF-8 path.
 */
#include "PreparedMovies.h"

#include "support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

PreparedMovie PreparedMovie::Load(const std::string& name) {
    const char* folder = std::getenv("KORVEX_TEST_MOVIES");
    if (folder == nullptr || *folder == '\0') {
        throw std::runtime_error("KORVEX_TEST_MOVIES names no folder of prepared movies");
    }
    PreparedMovie movie;
    movie.Path = fs::path(folder) / (name + ".mov");
    if (!fs::exists(movie.Path)) {
        throw std::runtime_error(Utf8(movie.Path) + " is missing");
    }
    const fs::path expect = fs::path(folder) / (name + ".expect");
    // Numbering starts at 1 and the first gap ends it: with 1.jpg, 2.jpg and 4.jpg present, Frames
    // gets two pictures and 4.jpg is not read.
    for (int frame = 1;; ++frame) {
        const fs::path picture = expect / (std::to_string(frame) + ".jpg");
        if (!fs::exists(picture)) {
            break;
        }
        movie.Frames.push_back(ReadFile(Utf8(picture)));
    }
    movie.Sound = ReadFile(Utf8(expect / "sound.raw"));
    return movie;
}
