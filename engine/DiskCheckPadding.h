#pragma once

#include "engine/ByteRange.h"
#include "engine/JpegFrameSize.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The cluster a disk check saves lost data in (FILE0001.CHK): a memory card's
// 32 KiB. A saved file's size is a whole number of them, its last one filled
// up with whatever the card held there before: often an older movie.
inline constexpr std::uint64_t kSavedCluster = std::uint64_t{32} << 10;

// Where a recording ends in front of the padding of its last cluster, in
// payload positions: the movie's rhythm (every frame as large in pixels as the
// first, then sound of the steady chunk size: the median of the chunks
// between frames, give or take a byte) is followed through the frames that
// end in the last cluster (those from clusterStart on), and at the first
// frame where it breaks the recording is taken to have ended: in front of
// that frame, or, where the steady sound behind it is followed by a start
// marker of a frame that is not whole (the frame the recording stopped in),
// at that marker. Nothing when the rhythm holds, when the end would lie in
// front of the last cluster (the break is the movie's own), or with fewer
// than three frames (no rhythm to follow).
//
// frames and end are a walk's (WholeJpegSplitter): its whole frames and the
// end of what it kept. sizeOf(i) gives frame i's size in pixels;
// startsFrame(position) whether FF D8 FF stands there. Padding from a movie
// of the same mode keeps the rhythm and is not told apart.
std::optional<std::int64_t>
PaddingStart(const std::vector<ByteRange>& frames, std::int64_t end, std::int64_t clusterStart,
             const std::function<std::optional<FrameSize>(std::size_t)>& sizeOf,
             const std::function<bool(std::int64_t)>& startsFrame);
