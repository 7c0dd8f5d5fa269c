#pragma once

#include "engine/ByteSource.h"

#include <atomic>
#include <string>

// How much of a movie's index CheckMovieIndex holds it to.
enum class IndexCheck {
    // What a player needs to show every frame and play the sound: the
    // top-level atoms fill the file exactly, one index ("moov") among them,
    // its atoms and those of its tracks filling their parents, whose sample
    // tables agree with one another, every frame of its video
    // tracks a whole JPEG image of the size the index gives, where it says,
    // every sound chunk inside a media data atom, and a frame at least.
    Playable,
    // Also the durations agree with the counts: each track's time-to-sample
    // table with its sample count and its media header's duration, its track
    // header's duration with that in movie time (rounded either way), and
    // the movie header's duration with its longest track's.
    Exact,
};

// What CheckMovieIndex found.
struct IndexReading {
    // Why the movie does not read whole: a phrase without a full stop
    // ("frame 13 is no whole JPEG image where its index says"); empty when
    // it does.
    std::string Problem;
    bool Stopped = false; // the stop came first; Problem is then empty
};

// Reads the movie's index with the engine's own readers, as a player would
// (AtomReader; each frame by WholeJpegSplitter), and tells whether it reads
// whole, held to check. Frames are read where the source locates them in a
// file (ByteSource::Locate): a frame that lies in no one file is no frame.
// Looks at stop (when given) between frames. Memory stays the same whatever
// the tables hold. Throws CFileException when a read fails,
// CMemoryException when memory runs out.
IndexReading CheckMovieIndex(ByteSource& movie, IndexCheck check,
                             const std::atomic<bool>* stop = nullptr);
