#pragma once

#include "engine/ExtractFromMovie.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// How the disk fills under a job, made for real in a child process.
struct FullDisk {
    // No file may grow beyond this many bytes (RLIMIT_FSIZE, with SIGXFSZ
    // ignored so that a write past it fails with EFBIG) ...
    std::uint64_t FileSizeLimit = std::numeric_limits<std::uint64_t>::max();
    // ... once the job's report of this index has come (0: the first pass);
    // kBeforeTheJob: before the job creates anything.
    std::size_t FromReport = 2;
    // Nonzero: the output folder is instead a filesystem of this many bytes,
    // mounted in a mount namespace of the child's own (ENOSPC when full).
    std::uint64_t FilesystemBytes = 0;
};
inline constexpr std::size_t kBeforeTheJob = std::numeric_limits<std::size_t>::max();

// Runs the job in a child process on a disk that fills as full says. Gives
// the message of the file error that ended the job, with " (files left
// open)" added when the job did not close every file on its way out; "no
// exception" when the job ended without one; "unavailable: ..." when the
// small filesystem cannot be mounted (not root). A small filesystem goes with
// the child: its files are first copied into keepIn. POSIX only.
std::string JobOnFullDisk(const std::string& moviePath, const ExtractionOptions& options,
                          const JobSettings& settings, const FullDisk& full,
                          const std::string& keepIn);
