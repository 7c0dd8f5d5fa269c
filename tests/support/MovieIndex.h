#pragma once

#include "moviemaker/MovieBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A plain in-memory reading of a written QuickTime movie or MP4 file, for
// judging what the engine's writers made without their own code: every size
// and count is read as it stands and checked against what holds it. Anything
// that does not add up throws std::runtime_error naming what and where.

// One atom as it lies in the bytes.
struct AtomSpan {
    std::uint64_t Start = 0;
    std::uint64_t Body = 0; // behind the 8-byte header, or 16 with a 64-bit size
    std::uint64_t End = 0;
    std::string Type;
};

// The atoms that lie one after another from begin: up to end, or up to the
// first whose size is below its header or reaches past end (size 0 reaching
// to end, size 1 with a 64-bit size behind the type). Stops there without
// throwing; the caller compares the last End with where it must land.
std::vector<AtomSpan> AtomRun(const Bytes& bytes, std::uint64_t begin, std::uint64_t end);

// What one track's tables say.
struct TrackIndex {
    std::string Kind;                     // the media handler's subtype: "vide", "soun"
    std::uint32_t TrackDuration = 0;      // tkhd, in movie time
    std::uint32_t MediaTimeScale = 0;     // mdhd
    std::uint32_t MediaDuration = 0;      // mdhd, in media time
    std::string Format;                   // the first sample description's format
    std::uint16_t Width = 0, Height = 0;  // a video description's
    std::uint16_t Channels = 0, Bits = 0; // a sound description's
    std::uint32_t SampleRate = 0;         // a sound description's, 16.16 fixed
    // The boxes inside the sample description (avcC, esds, dOps), by type,
    // each's body.
    std::vector<std::pair<std::string, Bytes>> Extensions;
    // The edit list (edts/elst): segment duration in movie time, media time.
    std::vector<std::pair<std::uint32_t, std::int32_t>> Edits;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> TimeToSample;       // count, duration
    std::vector<std::pair<std::uint32_t, std::uint32_t>> CompositionOffsets; // ctts: count, offset
    bool HasSyncTable = false;              // stss; without one, every sample is a sync sample
    std::vector<std::uint32_t> SyncSamples; // stss: numbers from 1
    std::uint32_t SampleCount = 0;          // stsz
    // Each sample where it lies and its size, in order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Samples;
    std::string OffsetTable; // stco or co64
    // Each chunk where it lies and its bytes: from the chunk offsets, the
    // sample-to-chunk runs and the sample sizes, which must use up exactly
    // the sample count.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Chunks;
};

struct MovieIndex {
    std::uint32_t TimeScale = 0; // mvhd
    std::uint32_t Duration = 0;  // mvhd, in movie time
    std::vector<TrackIndex> Tracks;
};

// Reads the movie atom whose span is moov; it reads nothing outside it, so
// file may hold the movie atom alone.
MovieIndex ReadMovieIndex(const Bytes& file, const AtomSpan& moov);
