#pragma once

#include "engine/BufferedFile.h"
#include "engine/CreationFailures.h"
#include "engine/ExtractionOptions.h"
#include "engine/JobReporter.h"
#include "engine/PayloadWindow.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Stopped: the caller's stop flag was raised; what was complete stays.
enum class JobOutcome { Completed, NotCameraMovie, Stopped };

// What every front end tells the user of a NotCameraMovie outcome.
inline constexpr const char* kNotCameraMovieMessage = "It is not file of OLYMPUS FE-150!";

// Where and how a job works, beyond the tasks.
struct JobSettings {
    std::string OutputFolder; // empty: the current directory
    // The payload is read through a window of this many bytes.
    std::size_t WindowSize = kPayloadWindowSize;
    // Nonzero: the sound becomes a WAV file (".wav", 8-bit unsigned mono PCM
    // at this many samples a second) instead of a raw one (".raw").
    std::uint32_t WavRate = 0;
    // When given and raised (from a signal handler, say), the job stops at
    // the next pass, or between the pieces of a picture copied from the
    // movie, and returns Stopped.
    const std::atomic<bool>* Stop = nullptr;
    // The sound is appended through a buffer of this many bytes.
    std::size_t SoundBufferSize = kAppendBufferSize;
};

// What a completed job did.
struct JobSummary {
    std::int64_t FramesWalked = 0; // passes that yielded a frame
    std::int64_t PicturesWritten = 0;
    std::string SoundFile;        // full path; empty when none was made (.raw or .wav)
    std::uint64_t SoundBytes = 0; // bytes appended to it by this job
    CreationFailures NotCreated;  // outputs skipped because they could not be created
    // The media data's payload: the bytes the file holds of it and the bytes
    // its atom claims. Fewer held than claimed: the movie is cut short, and
    // was taken apart as far as it goes.
    std::int64_t PayloadBytes = 0;
    std::int64_t ClaimedPayloadBytes = 0;
    // Where the layout says the media data atom's header lies, whether an
    // atom of type "mdat" stands there (the layout is damaged where none
    // does: its size and payload are then whatever lies there), the file's
    // size, and where the first frame walked begins (0 when none was).
    std::uint64_t MediaHeaderAt = 0;
    bool MediaHeaderFound = true;
    std::uint64_t FileBytes = 0;
    std::uint64_t FirstFrameAt = 0;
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
// the job ends; a WAV file's header is written with its sizes whenever the
// job ends, by a failure too (after a full disk its sizes count the bytes
// that reached the disk), so that it always plays what it holds.
//
// NotCameraMovie: nothing was reported, looked for or made. Stopped: every
// picture written whole stays, the one being written when the stop came is
// removed, and the sound file holds what was appended (a WAV file's header
// counting it). Throws
// CFileException when the movie cannot be opened or read or comes up short
// of the bytes it held at its open, or an open output file cannot be written
// or closed; CMemoryException when memory runs out. Files already written
// stay; the picture in hand, cut short, is removed (as is a WAV file that
// could not get its whole first header), and the sound file is flushed and
// closed before the exception leaves, whose message names the file that
// failed. An output name that cannot be created is skipped without an error.
JobOutcome ExtractFromMovie(const std::string& moviePath, const ExtractionOptions& options,
                            JobReporter& reporter, const JobSettings& settings = {},
                            JobSummary* summary = nullptr);
