#pragma once

#include "engine/ByteRange.h"
#include "engine/DataArea.h"
#include "engine/JobReporter.h"
#include "engine/JpegFrameSize.h"
#include "engine/OpenCameraMovie.h"
#include "engine/ReadMovieDescription.h"
#include "engine/WalkPasses.h"
#include "framework/FileException.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the walk of a damaged camera movie found, as its repair needs it.
struct MovieWalk {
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
WalkOutcome WalkForRepair(OpenedMovie& movie, const std::string& displayName, JobReporter& reporter,
                          const std::atomic<bool>* stop, MovieWalk* walk);

// The size that the first whole frame's JPEG header gives in the open camera
// movie: nothing when it holds no whole frame or the header is unreadable.
// Reads no further than that frame and the segments of the starts before it.
// Throws as WalkForRepair.
std::optional<FrameSize> FirstWholeFrameSize(OpenedMovie& movie);

// Why the walked movie cannot be repaired, one sentence ending with a full
// stop: it holds no whole frame, or its first frame's JPEG header gives no
// size. Empty when it can be.
std::string RepairRefusal(const MovieWalk& walk);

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
std::vector<RepairPiece> RepairedMoviePieces(const MovieWalk& walk, const RepairRates& rates);

enum class RepairOutcome { Repaired, NotCreated, Stopped };

struct RepairedMovie {
    std::string Path; // full path of the new movie
};

// The name a repaired movie is given: <base>_repaired, the base being the
// display name up to its last dot, or the whole name when that leaves none
// ("FILE0001.CHK" gives "FILE0001_repaired"); the namer adds ".mov".
std::string RepairedBaseName(const std::string& displayName);

// Writes the repaired movie (RepairedMoviePieces) of the walked movie open in
// movie: under the first free name of <base>_repaired.mov,
// <base>_repaired_1.mov, ... in outputFolder (empty: the current folder),
// created exclusively, so nothing that exists is touched, the movie least of
// all. Copies through a buffer of fixed size, looking at stop between
// pieces.
//
// NotCreated: no name could be created, with the reason in *error when given.
// Stopped: the stop came first and the new file is removed. Throws
// CFileException when the movie cannot be read or comes up short of the walk,
// or the new file cannot be written; CMemoryException when memory runs out;
// the new file is removed before the exception leaves.
RepairOutcome WriteRepairedMovie(OpenedMovie& movie, const std::string& displayName,
                                 const MovieWalk& walk, const RepairRates& rates,
                                 const std::string& outputFolder, const std::atomic<bool>* stop,
                                 RepairedMovie* repaired, CFileException* error = nullptr);
