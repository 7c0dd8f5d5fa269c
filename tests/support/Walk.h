#pragma once

#include "engine/FrameSplitter.h"

#include <cstdint>
#include <vector>

// What a walk over a payload reports and yields, pass by pass.
struct Walk {
    std::vector<int> percents;             // one per report
    std::vector<std::int64_t> passNumbers; // one per report
    std::vector<FrameRanges> ranges;       // one per pass that yielded ranges

    friend bool operator==(const Walk&, const Walk&) = default;
};
