#pragma once

#include <cstdio>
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
    // Where standard output goes instead of a file read back afterwards
    // (Out then stays empty): a path opened for writing ("/dev/full"), or a
    // pipe whose reading end is already closed.
    std::string StdoutPath{};
    bool StdoutClosedPipe = false;
    // With StderrIsTerminal: standard output on that terminal too (Err then
    // holds both, Out stays empty), or a pipe that Wait reads as tee does
    // when it comes late: it copies each piece onto the terminal once the
    // terminal has received more after it, or 200 ms went by (Out holds the
    // pipe's bytes, Err all the terminal received).
    enum class Terminal { None, Same, ThroughTee };
    Terminal StdoutOnTerminal = Terminal::None;
};

struct ProgramResult {
    int ExitCode = -1; // -1 when the program did not exit normally
    int Signal = 0;    // the signal that ended it, 0 when it exited
    std::string Out;
    std::string Err;
};

// Runs program (a path) with its arguments to its end, standard input empty,
// every signal at its default as a shell starts it, and collects what it
// wrote. Throws std::runtime_error when it cannot start.
// POSIX only.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});

// A program started as RunProgram starts it, left running for the caller to
// watch or signal. Its terminal (StderrIsTerminal) is read only by Wait, so
// a program that writes more than the terminal holds waits for it. A program
// not waited for is killed when the object goes. POSIX only.
class StartedProgram {
  public:
    StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProgramOptions& options = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    int Pid() const { return m_pid; }

    // Stops or restarts the output of the program's terminal, as Ctrl-S and
    // Ctrl-Q do. Holding also fills the terminal's queue with spaces, so that
    // the program's next write waits at once, however seldom it writes.
    // Throws std::runtime_error when there is no terminal.
    void HoldTerminal(bool held);

    // Reads the terminal to its end, waits for the program to end and
    // collects what it wrote. Once only.
    ProgramResult Wait();

  private:
    int m_pid = -1;
    std::FILE* m_out = nullptr;
    std::FILE* m_err = nullptr; // nullptr when stderr is the terminal
    int m_terminal = -1;        // the terminal's reading side, or -1
    int m_teeFrom = -1;         // the reading end of the pipe on standard output, or -1
    int m_teeTo = -1;           // the terminal's program side, written as tee does, or -1
};
