// korvex-cli: the extraction engine for scripts and terminals. Every movie is
// done on its own: a refusal or failure is reported and the next movie goes on.
// An interrupt stops the movie in hand cleanly and ends the run.

#include "KorvexVersion.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExtractCommand.h"
#include "cli/Interrupt.h"
#include "cli/MovieTask.h"
#include "cli/ProgressLine.h"
#include "cli/RepairCommand.h"
#include "cli/Report.h"
#include "cli/SummaryOutput.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/FileSystem.h"
#include "framework/FolderMovies.h"
#include "framework/FullPath.h"
#include "jobs/MovieArguments.h"
#include "jobs/OutputFolderFor.h"
#include "jobs/SameNames.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;
constexpr int kInterrupted = 130; // as shells report a program ended by SIGINT

// Writes the help or the version to standard output; a failure there is the
// run's.
int WriteAnswer(const std::string& text, const std::string& what) {
    if (const std::string problem = WriteText(stdout, text); !problem.empty()) {
        Report("korvex-cli", "cannot write the " + what + ": " + problem);
        return kSomeFailed;
    }
    return kAllDone;
}

int UsageError(const std::string& problem) {
    WriteText(stderr, "korvex-cli: " + problem + "\n" + kUsageText);
    return kUsageError;
}

// Expands every argument (ExpandMovieArgument), so that the progress line can
// say which movie of how many it is on; an argument that stands for no movie,
// and a subfolder that could not be read, are reported here and the others
// are still done. Sets *status to kSomeFailed for each such report.
std::vector<FolderMovie> ExpandArguments(const CommandLine& line, int* status) {
    std::vector<FolderMovie> movies;
    for (const std::string& argument : line.Movies) {
        try {
            // The repair takes what a disk check saved as well.
            MovieArgument expanded =
                ExpandMovieArgument(argument, line.Recursive,
                                    line.Repair ? FolderFiles::RepairSources : FolderFiles::Movies);
            for (const UnreadFolder& unread : expanded.Unread) {
                Report(unread.Path, "skipped: " + unread.Reason);
                *status = kSomeFailed;
            }
            if (!expanded.Problem.empty()) {
                Report(argument, expanded.Problem);
                *status = kSomeFailed;
            }
            movies.insert(movies.end(), expanded.Movies.begin(), expanded.Movies.end());
        } catch (const CException&) {
            ReportFailure(argument);
            *status = kSomeFailed;
        }
    }
    return movies;
}

// Does the command on each movie in turn; the first interrupt ends the batch.
int RunBatch(const CommandLine& line, const std::vector<FolderMovie>& movies,
             const std::atomic<bool>& interrupted, int status) {
    const bool visible = !line.Quiet && IsTerminal(stderr);
    ProgressLine progress(stderr, visible, TerminalColumns(stderr));
    // The batch's progress goes by bytes: a movie's size stands for its share
    // of the time.
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const FolderMovie& movie : movies) {
        sizes.push_back(visible ? FileSizeOf(movie.Path).value_or(0) : 0);
        total += sizes.back();
    }
    progress.BeginBatch(total);
    if (visible && IsPipe(stdout)) {
        // A reader such as tee copies the result lines onto this terminal
        // some time after they were written.
        progress.HoldForResults([] { return PipeHoldsUnread(stdout); });
    }
    SummaryOutput output(progress);
    const auto one = line.Repair ? RepairOne : ExtractOne;
    const std::vector<bool> repeated = NamesRepeated(movies);
    for (std::size_t i = 0; i < movies.size(); ++i) {
        if (interrupted.load()) {
            // Between two movies: no line to mark, so the next one is named.
            WriteText(stderr, "korvex-cli: interrupted before " + movies[i].Path + "\n");
            return kInterrupted;
        }
        switch (one({movies[i].Path, movies[i].Subfolders, i + 1, movies.size(), sizes[i],
                     repeated[i], line, interrupted, progress, output})) {
        case MovieResult::Done:
            break;
        case MovieResult::Failed:
            status = kSomeFailed;
            break;
        case MovieResult::Interrupted:
            return kInterrupted;
        }
    }
    return output.Failed() ? kSomeFailed : status;
}

int Run(int argc, char** argv) {
    const CommandLine line =
        ParseCommandLine(CommandLineArguments(argc, argv), SystemCommandLineStyle());
    switch (line.Do) {
    case CommandLine::Action::Help:
        return WriteAnswer(kHelpText, "help");
    case CommandLine::Action::Version:
        return WriteAnswer("korvex-cli " KORVEX_VERSION_TEXT "\n", "version");
    case CommandLine::Action::UsageError:
        return UsageError(line.Problem);
    case CommandLine::Action::Extract:
        break;
    }
    if (!line.Like.empty() && KindOfPath(line.Like) != PathKind::File) {
        return UsageError("no such movie: " + line.Like);
    }
    if (!line.OutputFolder.empty()) {
        switch (KindOfPath(line.OutputFolder)) {
        case PathKind::Folder:
            break;
        case PathKind::Missing:
            // Made as -r makes the folders below it; a failure is the run's.
            MakeFolderAndParents(line.OutputFolder);
            break;
        case PathKind::File:
        case PathKind::Other:
            return UsageError("not a folder: " + line.OutputFolder);
        }
    }

    // From here on an interrupt only raises the flag; the job and the batch
    // look at it.
    const std::atomic<bool>& interrupted = CatchInterrupts();
    int status = kAllDone;
    std::vector<FolderMovie> movies = ExpandArguments(line, &status);
    if (!line.OutputFolder.empty()) {
        KeepSameNamesApart(movies);
    }
    const std::vector<std::string> closed = FoldersClosedToOutputs(movies, line.OutputFolder);
    for (const std::string& folder : closed) {
        Report(FullPath(folder.empty() ? "." : folder),
               "no file can be made in this folder (a read-only card or folder); "
               "nothing was read there; -o DIR writes the outputs elsewhere");
        status = kSomeFailed;
    }
    std::erase_if(movies, [&](const FolderMovie& movie) {
        return std::find(closed.begin(), closed.end(), OutputFolderOf(movie, line.OutputFolder)) !=
               closed.end();
    });
    return RunBatch(line, movies, interrupted, status);
}

} // namespace

int main(int argc, char** argv) {
    // Failures outside a movie's job: the arguments cannot be had, or the
    // output cannot be written.
    try {
        return Run(argc, argv);
    } catch (const std::exception&) {
        std::fprintf(stderr, "korvex-cli: %s\n", CurrentFailureMessage().Text());
    }
    return kSomeFailed;
}
