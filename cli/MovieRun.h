#pragma once

#include "cli/CommandLine.h"
#include "cli/ProgressLine.h"
#include "framework/Exception.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// What became of one movie's work in korvex-cli.
enum class MovieResult { Done, Failed, Interrupted };

// "where: message" on standard error.
void Report(const std::string& where, const std::string& message);

// The failure in flight (call it in a catch block), in FailureLine's words.
void ReportFailure(const std::string& where);

// Standard output, where the summary lines go: the interface for scripts, so
// a write that fails there (a full disk under a redirection) fails the run.
// The failure is told once on standard error; later lines are not tried.
class SummaryOutput {
  public:
    void Write(const std::string& text);
    bool Failed() const { return m_failed; }

  private:
    bool m_failed = false;
};

// Runs one movie's work at the boundary: a failure (the framework's
// exceptions, exhausted memory) clears the progress line, is reported against
// the movie in CurrentFailureMessage's words, and the movie has Failed.
template <typename Work>
MovieResult GuardedMovie(const std::string& moviePath, ProgressLine& progress, Work work) {
    try {
        return work();
    } catch (const CException&) {
        // A file error names the file itself: the movie, or an output file.
        progress.Clear();
        ReportFailure(moviePath);
    } catch (const std::bad_alloc&) {
        progress.Clear();
        ReportFailure(moviePath);
    }
    return MovieResult::Failed;
}

// The work on the number-th of count movies, for one command.
struct MovieTask {
    const std::string& MoviePath;
    // Below the folder argument it was found in (-r): where its outputs go
    // below -o's folder.
    const std::vector<std::string>& Subfolders;
    std::size_t Number;
    std::size_t Count;
    std::uint64_t Bytes; // its size, for the batch's progress; 0 when unknown
    const CommandLine& Line;
    const std::atomic<bool>& Interrupted;
    ProgressLine& Progress;
    SummaryOutput& Output;
};

// Where a task's outputs go: beside the movie unless -o says otherwise (the
// movie's folder part is empty for a bare name, the current folder, and "C:"
// for "C:clip.mov"); with -o, in the folder's subfolders that the movie lay
// in below its argument, made as needed. Throws CFileException when such a
// subfolder cannot be made.
std::string OutputFolderFor(const MovieTask& task);
