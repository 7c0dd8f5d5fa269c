#pragma once

#include "engine/ReadMovieDescription.h"
#include "engine/WalkWholeFrames.h"

#include <cstdint>
#include <string>
#include <vector>

// The rates of a repaired movie.
struct RepairRates {
    FrameRate Frames;            // both fields above 0
    std::uint32_t SoundRate = 0; // 1 to kMostMovieSoundRate

    friend bool operator==(const RepairRates&, const RepairRates&) = default;
};

// One piece of a repaired movie, in order: Size bytes of the damaged movie
// from MovieOffset, or, when Made is not empty, those bytes made anew.
struct RepairPiece {
    std::uint64_t MovieOffset = 0;
    std::uint64_t Size = 0;
    std::vector<unsigned char> Made;

    friend bool operator==(const RepairPiece&, const RepairPiece&) = default;
};

// The repaired movie of a walk, as pieces: the movie's bytes up to the media
// data (each old index's type made "free", its bytes passed over by
// players), a media data atom header sized to what is kept (16 bytes with a
// 64-bit size when that passes 4 GiB), the kept payload up to the walk's
// last range, then a new movie atom (MovieAtom) whose samples are the walk's
// frames and whose chunks are its sound ranges, at the frame size of
// walk.Size. A plain function of its arguments: a front end that cannot
// write files (the browser) joins the pieces itself. The walk must have a
// frame and a size.
std::vector<RepairPiece> RepairedMoviePieces(const WholeFrameWalk& walk, const RepairRates& rates);

// The name a repaired movie is given: <base>_repaired, the base being the
// display name up to its last dot, or the whole name when that leaves none
// ("FILE0001.CHK" gives "FILE0001_repaired"); the namer adds ".mov".
std::string RepairedBaseName(const std::string& displayName);
