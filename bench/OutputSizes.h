#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// What korvex-floor-outputs makes: the sizes of a movie's outputs, read from
// a text file of whitespace-separated numbers, the sound's byte count first,
// then each picture's in order.
struct OutputSizes {
    std::uint64_t Sound = 0;
    std::vector<std::uint64_t> Pictures;

    // The largest of all: one buffer of it serves every write.
    std::uint64_t Largest() const;
};

// False when the file holds anything but numbers, or not even the sound's.
bool ReadOutputSizes(std::FILE* file, OutputSizes& sizes);
