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

// A top-level movie atom in front of the media data: an old index.
struct OldIndex {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    bool WideSize = false; // its size is the 64-bit one behind its type

    friend bool operator==(const OldIndex&, const OldIndex&) = default;
};

// What the walk of a damaged camera movie found, as its repair needs it.
struct WholeFrameWalk {
    // The payload walked (FindMediaData): its Offset in the movie, and Count
    // bytes.
    DataArea Area;
    // The repaired movie keeps the movie's bytes [0, Front) and makes its
    // media data header anew behind them; 0: it makes its front anew.
    std::uint64_t Front = 0;
    // The V to write at byte 94 of the kept front, where its own is wrong.
    std::optional<std::uint16_t> NewV;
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
    // Where the top-level movie atoms in the kept front start: an old index,
    // which the repaired movie must not keep, since players take the first
    // they find.
    std::vector<OldIndex> OldIndexes;
    // What the user is told of how the media data was found and where it
    // was taken to end: sentences ending with a full stop.
    std::vector<std::string> Notes;

    // The payload position behind the last range: what the repair keeps.
    std::int64_t End() const;
};

// Walks the damaged movie open in movie for its repair: finds its media data
// (FindMediaData), walks it (WholeJpegSplitter, reporting each pass to
// reporter as displayName and looking at stop, inside passes too), ends it
// in front of an old index behind its frames where the media data's size
// does not say where it ends (OldIndexBehind), and in front of a disk
// check's padding of its last cluster (PaddingStart); then reads the first
// frame's size, the movie's own description and the old indexes in the kept
// front, and fills *walk. Walked (with no frame when none was found),
// NotCameraMovie (no layout, no whole frame, no camera's first atom) or
// Stopped. The movie stays open for the repaired movie's copy. Throws
// CFileException when a read fails, CMemoryException when memory runs out.
WalkOutcome WalkWholeFrames(CFile& movie, const std::string& displayName, JobReporter& reporter,
                            const std::atomic<bool>* stop, WholeFrameWalk* walk);

// The size that the first whole frame's JPEG header gives in the open camera
// movie: nothing when it holds no whole frame or the header is unreadable.
// Reads no further than that frame and the segments of the starts before it.
// Throws as WalkWholeFrames.
std::optional<FrameSize> FirstWholeFrameSize(OpenedMovie& movie);

// Why the walked movie cannot be repaired, one sentence ending with a full
// stop: it holds no whole frame, or its first frame's JPEG header gives no
// size. Empty when it can be.
std::string RepairRefusal(const WholeFrameWalk& walk);
