#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/JobReporter.h"

#include <cstdint>
#include <string>

enum class JobOutcome { Completed, NotCameraMovie };

// What every front end tells the user of a NotCameraMovie outcome.
inline constexpr const char* kNotCameraMovieMessage = "It is not file of OLYMPUS FE-150!";

// What a completed job left on disk.
struct JobSummary {
    std::int64_t PicturesWritten = 0;
    std::string SoundFile;        // full path; empty when none was made
    std::uint64_t SoundBytes = 0; // bytes appended to it by this job
    // The media data's payload: the bytes the file holds of it and the bytes
    // its atom claims. Fewer held than claimed: the movie is cut short, and
    // was taken apart as far as it goes.
    std::int64_t PayloadBytes = 0;
    std::int64_t ClaimedPayloadBytes = 0;
};

// Takes one movie apart: every frame becomes a picture file and the sound
// between frames is appended to one raw file, each as the options ask, under
// the first free names in outputFolder (the current directory when empty).
// Reports every pass to reporter before the pass searches.
//
// NotCameraMovie: nothing was reported, looked for or made. Throws
// CFileException when the movie cannot be opened or read, or an open output
// file cannot be written, sought or closed (files already written stay, the
// file in hand is closed); CMemoryException when memory runs out. An output
// name that cannot be created is skipped without an error.
JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const std::string& outputFolder = {},
                            JobSummary* summary = nullptr);
