#pragma once

#include "cli/ProgressLine.h"
#include "cli/Report.h"
#include "framework/Exception.h"

#include <new>
#include <string>

// What became of one movie's work in korvex-cli.
enum class MovieResult { Done, Failed, Interrupted };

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
