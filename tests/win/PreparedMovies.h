#pragma once

#include "moviemaker/MovieBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

// A movie written before the tests by korvex-make-movie (MakeTestMovies.cmake)
// into the folder that KORVEX_TEST_MOVIES names, and what it holds.
struct PreparedMovie {
    std::filesystem::path Path;
    std::vector<Bytes> Frames; // each a whole JPEG image, in the movie's order
    Bytes Sound;               // the sound between the frames, in order

    // Reads NAME.mov's description from NAME.expect/; throws std::runtime_error
    // when the folder or the movie is missing.
    static PreparedMovie Load(const std::string& name);
};
