#pragma once

#include "engine/ExtractionOptions.h"

#include <string>
#include <vector>

// What the command line asks korvex-cli to do.
struct CommandLine {
    enum class Action { Extract, Help, Version, UsageError };

    Action Do = Action::Extract;
    ExtractionOptions Options; // both tasks when neither -p nor -s was given
    std::string OutputFolder;  // -o DIR; empty: beside each movie
    bool Quiet = false;
    std::vector<std::string> Movies;
    std::string Problem; // UsageError only: what is wrong, one line
};

// Parses the arguments that follow the program's name. Options may stand
// anywhere before "--"; short ones may be bundled ("-ps", "-qoDIR"); a long
// one's value may follow "=". The first -h/--help, --version or error decides.
// The file system is not consulted: whether DIR exists is the caller's check.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The synopsis, for usage errors.
extern const char kUsageText[];
// The synopsis and what the tool does, for --help.
extern const char kHelpText[];
