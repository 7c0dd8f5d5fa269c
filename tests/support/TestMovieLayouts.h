#pragma once

#include "moviemaker/TestMovie.h"

#include <vector>

// A test movie's layout with its name for a trace.
struct TestMovieLayout {
    const char* name;
    TestMovieOptions options;
};

// Every layout of the builder that the readers, korvex-cli and ffmpeg as the
// peer are checked on: frame counts from one up, the movie atom first or
// last, V from the smallest to the largest, atoms full of markers behind the
// media data, sound rates whose chunks are uneven or odd in length.
std::vector<TestMovieLayout> TestMovieLayouts();
