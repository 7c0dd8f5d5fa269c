#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs body in a forked child and returns what it returned. The child exits
// right after; a child that dies or cannot be made gives a text starting with
// "child failed". POSIX only.
std::string RunInChild(const std::function<std::string()>& body);

// As RunInChild, with the child running as an unprivileged user (nobody) when
// the tests run as root, so that file modes refuse access for real. Gives
// "unprivileged: unavailable" when no such user can be taken.
std::string RunUnprivileged(const std::function<std::string()>& body);

struct ProgramOptions {
    std::string WorkingFolder;     // empty: the test's own
    bool StderrIsTerminal = false; // a pseudo-terminal instead of a file
};

struct ProgramResult {
    int ExitCode = -1; // -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// Runs program (a path) with its arguments to its end, standard input empty,
// and collects what it wrote. Throws std::runtime_error when it cannot start.
// POSIX only.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});
