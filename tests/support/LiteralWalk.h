#pragma once

#include "MovieBuilder.h"

#include "engine/FrameSplitter.h"

#include <cstdint>
#include <vector>

// What a walk over a payload reports and yields, pass by pass.
struct Walk {
    std::vector<int> percents;             // one per report
    std::vector<std::int64_t> passNumbers; // one per report
    std::vector<FrameRanges> ranges;       // one per pass that yielded ranges
};

// Drives the splitter the way the job does: report, then pass.
Walk WalkOver(const Bytes& data);

// The walk searched literally, every pattern from its own start position with
// no state kept between passes: the model the splitter must match exactly.
// Quadratic for some payloads; keep the data small.
Walk LiteralWalk(const Bytes& data);
