#pragma once

#include "cli/CommandLineStyle.h"

#include "engine/ExtractionOptions.h"
#include "jobs/RateBounds.h"

#include <cstdint>
#include <string>
#include <vector>

// What the command line asks korvex-cli to do.
struct CommandLine {
    enum class Action { Extract, Help, Version, UsageError };

    Action Do = Action::Extract;
    ExtractionOptions Options; // both tasks when neither -p nor -s was given
    std::string OutputFolder;  // -o DIR; empty: beside each movie
    bool Quiet = false;
    bool Recursive = false; // -r: a folder stands for the movies in its subfolders too
    bool Wav = false;       // -w, or --rate: the sound as a WAV file
    std::uint32_t Rate = 0; // --rate HZ, 1 to kMostWavRate (kMostRepairSoundRate
                            // with --repair); 0: the movie's own
    // --repair: a playable copy of each movie with a fresh index instead.
    bool Repair = false;
    std::string Like;      // --like GOOD.mov: whose rates the repair takes
    std::uint32_t Fps = 0; // --fps N, 1 to kMostFps; 0: from the rates' sources
    // As given: files, folders or (on Windows) patterns, expanded later.
    std::vector<std::string> Movies;
    std::string Problem; // UsageError only: what is wrong, one line
};

// Parses the arguments that follow the program's name. Options may stand
// anywhere before "--"; short ones may be bundled ("-ps", "-qoDIR"); a long
// one's value may follow "=". -h/--help and --version anywhere answer at once
// (--version first); otherwise the first error decides. Every argument that
// is no option is a movie, taken as it is ("-" and "[x]" too); an empty one
// is an error. --rate implies -w, except with --repair, which takes neither
// -p, -s nor -w; --like and --fps go with --repair only. The file system is not consulted: whether
// DIR exists is the caller's check.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             CommandLineStyle style = CommandLineStyle::Posix);

// The synopsis, for usage errors.
extern const char kUsageText[];
// The synopsis and what the tool does, for --help.
extern const char kHelpText[];
