#pragma once

#include "engine/ByteRange.h"
#include "engine/DataArea.h"
#include "engine/JobReporter.h"
#include "engine/JpegFrameSize.h"
#include "engine/OpenCameraMovie.h"
#include "engine/ReadMovieDescription.h"
#include "engine/RunPasses.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the walk of a damaged camera movie found, as its repair needs it.
struct WholeFrameWalk {
    DataArea Area;
    // Every whole JPEG image the walk found (WholeJpegSplitter), in payload
    // positions; a frame cut off by the end of the file is never among them.
    std::vector<ByteRange> Frames;
    // Every sound range that holds a byte: all that lies between and behind
    // the frames, bytes that only look like a frame's start included.
    std::vector<ByteRange> SoundChunks;
    // The size that the first frame's own JPEG header gives.
    std::optional<FrameSize> Size;
    // The movie's own description, as far as it can still be read.
    MovieDescription Description;
    // Where the top-level movie atoms in front of the media data start: an
    // old index, which the repaired movie must not keep, since players take
    // the first they find.
    std::vector<std::uint64_t> OldIndexes;

    // The payload position behind the last range: what the repair keeps.
    std::int64_t End() const;
};

// Walks the open camera movie for its repair (reporting each pass to
// reporter as displayName and looking at stop between passes) and fills
// *walk, its own description and old indexes included. Walked or Stopped.
// The movie stays open for WriteRepairedMovie. Throws CFileException when a
// read fails, CMemoryException when memory runs out.
WalkOutcome WalkWholeFrames(OpenedMovie& movie, const std::string& displayName,
                            JobReporter& reporter, const std::atomic<bool>* stop,
                            WholeFrameWalk* walk);

// The size that the first whole frame's JPEG header gives in the open camera
// movie: nothing when it holds no whole frame or the header is unreadable.
// Reads no further than that frame and the segments of the starts before it.
// Throws as WalkWholeFrames.
std::optional<FrameSize> FirstWholeFrameSize(OpenedMovie& movie);

// Why the walked movie cannot be repaired, one sentence ending with a full
// stop: it holds no whole frame, or its first frame's JPEG header gives no
// size. Empty when it can be.
std::string RepairRefusal(const WholeFrameWalk& walk);
