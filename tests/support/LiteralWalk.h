#pragma once

#include "MovieBuilder.h"

#include "engine/FrameSplitter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a walk over a payload reports and yields, pass by pass.
struct Walk {
    std::vector<int> percents;             // one per report
    std::vector<std::int64_t> passNumbers; // one per report
    std::vector<FrameRanges> ranges;       // one per pass that yielded ranges

    friend bool operator==(const Walk&, const Walk&) = default;
};

// The engine's splitter driven the way the job drives it (report, then
// pass), the payload streamed from a temporary file through a window of
// windowSize bytes.
Walk StreamedWalk(const Bytes& data, std::size_t windowSize = kPayloadWindowSize);

// The walk over the whole payload in memory, as the engine did before it
// streamed: linear, with the previous end marker kept. The reference for
// payloads too large for the literal walk.
Walk BufferWalk(const Bytes& data);

// The walk searched literally, every pattern from its own start position with
// no state kept between passes: the model the splitter must match exactly.
// Quadratic for some payloads; keep the data small.
Walk LiteralWalk(const Bytes& data);
