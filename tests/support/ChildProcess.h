#pragma once

#include <string>
#include <vector>

struct ChildOptions {
    std::string WorkingFolder;     // empty: the test's own
    bool StderrIsTerminal = false; // a pseudo-terminal instead of a file
};

struct ChildResult {
    int ExitCode = -1; // -1 when the child did not exit normally
    std::string Out;
    std::string Err;
};

// Runs program (a path) with its arguments to its end, standard input empty,
// and collects what it wrote. Throws std::runtime_error when it cannot start.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options = {});
