#pragma once

#include "engine/OpenCameraMovie.h"
#include "engine/RepairedMoviePieces.h"
#include "engine/WalkWholeFrames.h"
#include "framework/FileException.h"

#include <atomic>
#include <string>

enum class RepairOutcome { Repaired, NotCreated, Stopped };

struct RepairedMovie {
    std::string Path; // full path of the new movie
};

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
                                 const WholeFrameWalk& walk, const RepairRates& rates,
                                 const std::string& outputFolder, const std::atomic<bool>* stop,
                                 RepairedMovie* repaired, CFileException* error = nullptr);
