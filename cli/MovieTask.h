#pragma once

#include "cli/CommandLine.h"
#include "cli/GuardedMovie.h"
#include "cli/ProgressLine.h"
#include "cli/SummaryOutput.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The work on the number-th of count movies, for one command.
struct MovieTask {
    const std::string& MoviePath;
    // Below the folder argument it was found in (-r): where its outputs go
    // below -o's folder.
    const std::vector<std::string>& Subfolders;
    std::size_t Number;
    std::size_t Count;
    std::uint64_t Bytes; // its size, for the batch's progress; 0 when unknown
    // Another movie of the batch has its name: the result line names it by
    // its path as given.
    bool NameRepeats;
    const CommandLine& Line;
    const std::atomic<bool>& Interrupted;
    ProgressLine& Progress;
    SummaryOutput& Output;
};
