#pragma once

#include "Walk.h"
#include "moviemaker/MovieBuilder.h"

// The walk searched literally, every pattern from its own start position with
// no state kept between passes: the model the splitter must match exactly.
// Quadratic for some payloads; keep the data small.
Walk LiteralWalk(const Bytes& data);
