#pragma once

#include "engine/DataArea.h"
#include "engine/JobReporter.h"
#include "engine/JpegFrameSize.h"
#include "engine/ReadMovieDescription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A picture as the page takes it: the movie's bytes [Start, End), counted
// from the start of the file, and their CRC-32.
struct PagePicture {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    std::uint32_t Crc = 0;
};

// What the engine's walk found in a movie, with nothing copied out of it.
struct RangeWalk {
    DataArea Area;
    MovieDescription Description;
    std::vector<PagePicture> Pictures;
    // The sound's slices, in the movie's order, counted from the file's start
    // (empty ones left out), their total and the CRC-32 of all of them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Sound;
    std::uint64_t SoundBytes = 0;
    std::uint32_t SoundCrc = 0;
    // The first picture's size from its own JPEG header.
    std::optional<FrameSize> Size;
};

// Walks the camera movie at path as korvex-cli's job does (OpenCameraMovie,
// PayloadWindow, FrameSplitter through RunPasses, the same reports to
// reporter), but writes nothing: it notes each picture's and sound's range
// and sums their CRCs from the window's bytes. afterPicture is called after
// each pass with the walk so far. Nothing when the file is no camera movie.
// Throws what the engine throws (CFileException, CMemoryException).
std::optional<RangeWalk> WalkRanges(const std::string& path, JobReporter& reporter,
                                    const std::function<void(const RangeWalk&)>& afterPicture);
