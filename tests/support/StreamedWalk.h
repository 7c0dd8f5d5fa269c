#pragma once

#include "Walk.h"
#include "moviemaker/MovieBuilder.h"

#include "engine/PayloadWindow.h"

#include <cstddef>

// The engine's splitter driven the way the job drives it (report, then
// pass), the payload streamed from a temporary file through a window of
// windowSize bytes.
Walk StreamedWalk(const Bytes& data, std::size_t windowSize = kPayloadWindowSize);
