/*
 * Reads a list of output sizes from text and finds the largest of them.
 */
#include "OutputSizes.h"

#include <algorithm>
#include <cinttypes>

std::uint64_t OutputSizes::Largest() const {
    std::uint64_t largest = Sound;
    for (const std::uint64_t size : Pictures) {
        largest = std::max(largest, size);
    }
    return largest;
}

bool ReadOutputSizes(std::FILE* file, OutputSizes& sizes) {
    if (std::fscanf(file, "%" SCNu64, &sizes.Sound) != 1) {
        return false;
    }
    sizes.Pictures.clear();
    for (std::uint64_t size = 0;;) {
        // fscanf gives EOF at the end of the input but 0 at text that is no number, which tells
        // the two exits apart.
        const int got = std::fscanf(file, "%" SCNu64, &size);
        if (got == EOF) {
            return true;
        }
        if (got != 1) {
            return false;
        }
        sizes.Pictures.push_back(size);
    }
}
