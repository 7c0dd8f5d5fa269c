#pragma once

#include "engine/ReadMovieDescription.h"
#include "web/WalkForPage.h"

#include <cstdint>
#include <optional>
#include <string>

// The MP4 the page makes of a walked movie: its name and its clock. The
// encoding is the browser's; the file is the engine's Mp4Writer, driven by
// the worker through the Korvex Mp4 functions exported beside these.

// The name a movie's MP4 is saved under: its ZIP's (zipName, ending in
// ".zip") with ".mp4", so that movies of one name get MP4s of distinct names
// wherever they get distinct ZIPs.
std::string Mp4Name(const std::string& zipName);

// The frame rate the MP4 keeps, exactly: the movie's description's; else the
// one that makes the frames last as long as the sound at wavRate (the
// player's rate, as a fraction in lowest terms); nothing when neither is
// known.
std::optional<FrameRate> Mp4FrameRate(const PageWalk& walk, std::uint32_t wavRate);
