#pragma once

#include "engine/ByteRange.h"
#include "engine/DataArea.h"
#include "engine/JobReporter.h"
#include "engine/JpegFrameSize.h"
#include "engine/ReadMovieDescription.h"
#include "engine/WalkPasses.h"
#include "framework/FileException.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the walk of a camera movie found, as its repair needs it.
struct MovieWalk {
    DataArea Area;
    // Every whole frame the walk yielded, once each, in payload positions; a
    // frame cut off by the end of the file is never among them.
    std::vector<ByteRange> Frames;
    // Every sound range the walk yielded that holds a byte.
    std::vector<ByteRange> SoundChunks;
    // The size that the first frame's own JPEG header gives.
    std::optional<FrameSize> Size;

    // The payload position behind the last range: what the repair keeps.
    std::int64_t End() const;
};

// Walks the movie at moviePath as the extraction job does (reporting each
// pass to reporter and looking at stop between passes) and fills *walk. A
// picture range equal to the one before it (the walk yields the first frame
// twice when the payload does not begin with it) counts once. The movie is
// opened for reading only and closed before the return. Throws
// CFileException when the movie cannot be opened or read, CMemoryException
// when memory runs out.
WalkOutcome WalkForRepair(const std::string& moviePath, JobReporter& reporter,
                          const std::atomic<bool>* stop, MovieWalk* walk);

// The size that the first frame's JPEG header gives in the camera movie at
// moviePath: nothing when it is no camera movie, holds no whole frame or the
// header is unreadable. Reads no further than the first frame. Throws as
// WalkForRepair.
std::optional<FrameSize> FirstFrameSize(const std::string& moviePath);

// The rates of a repaired movie.
struct RepairRates {
    FrameRate Frames;            // both fields above 0
    std::uint32_t SoundRate = 0; // 1 to kMostMovieSoundRate
};

enum class RepairOutcome { Repaired, NotCreated, Stopped };

struct RepairedMovie {
    std::string Path; // full path of the new movie
    std::uint64_t SoundBytes = 0;
};

// Writes the repaired movie of the walked movie at moviePath: under the first
// free name of <base>_repaired.mov, <base>_repaired_1.mov, ... in
// outputFolder (empty: the current folder), created exclusively, so nothing
// that exists is touched, the movie least of all. It holds the movie's bytes
// up to the end of the walk's last range (a movie atom among the top-level
// atoms in front of the media data turned into a "free" atom), its media data
// atom's size set to what it now holds (a 16-byte header with a 64-bit size when that passes
// 4 GiB), then a new movie atom (see MovieAtom) whose samples are the walk's
// frames and whose chunks are its sound ranges, at the frame size of
// walk.Size. Copies through a buffer of fixed size, looking at stop between
// pieces.
//
// NotCreated: no name could be created, with the reason in *error when given.
// Stopped: the stop came first and the new file is removed. Throws
// CFileException when the movie cannot be read or comes up short of the walk,
// or the new file cannot be written; CMemoryException when memory runs out;
// the new file is removed before the exception leaves. The walk must have a
// frame and a size.
RepairOutcome WriteRepairedMovie(const std::string& moviePath, const MovieWalk& walk,
                                 const RepairRates& rates, const std::string& outputFolder,
                                 const std::atomic<bool>* stop, RepairedMovie* repaired,
                                 CFileException* error = nullptr);
