#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/JobReporter.h"
#include "engine/PayloadWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class JobOutcome { Completed, NotCameraMovie };

// What every front end tells the user of a NotCameraMovie outcome.
inline constexpr const char* kNotCameraMovieMessage = "It is not file of OLYMPUS FE-150!";

// Where and how a job works, beyond the tasks.
struct JobSettings {
    std::string OutputFolder; // empty: the current directory
    // The payload is read through a window of this many bytes.
    std::size_t WindowSize = kPayloadWindowSize;
};

// What a completed job did.
struct JobSummary {
    std::int64_t FramesWalked = 0; // passes that yielded a frame
    std::int64_t PicturesWritten = 0;
    std::string SoundFile;        // full path; empty when none was made
    std::uint64_t SoundBytes = 0; // bytes appended to it by this job
};

// Takes one movie apart: every frame becomes a picture file and the sound
// between frames is appended to one raw file, each as the options ask, under
// the first free names in the output folder. Reports every pass to reporter
// before the pass searches, while no picture file is open.
//
// The job owns the movie file from its open to its close, whatever the
// outcome, and reads the payload as it walks it, through a window of fixed
// size: memory does not grow with the movie. The sound file is created at the
// start (even when no frame follows) and held open, without sharing, until
// the job ends.
//
// NotCameraMovie: nothing was reported, looked for or made. Throws
// CFileException when the movie cannot be opened or read or comes up short
// of the bytes it held at its open, or an open output file cannot be written
// or closed; CMemoryException when memory runs out. Files already written
// stay; the picture in hand is closed and the sound file flushed and closed
// before the exception leaves. An output name that cannot be created is
// skipped without an error.
JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const JobSettings& settings = {},
                            JobSummary* summary = nullptr);
