#pragma once

#include <cstdint>

// The two tasks of a job; a task is on when its flag equals 1.
struct ExtractionOptions {
    std::int32_t GetPictures = 0;
    std::int32_t GetSound = 0;
};
