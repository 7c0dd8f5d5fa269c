// korvex-cli: the extraction engine for scripts and terminals. Every movie is
// done on its own: a refusal or failure is reported and the next movie goes on.

#include "KorvexVersion.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/FileSystem.h"
#include "cli/MovieArguments.h"
#include "cli/MovieSummary.h"
#include "cli/ProgressLine.h"
#include "engine/ExtractFromMovie.h"
#include "engine/MovieNames.h"
#include "engine/ReadMovieDescription.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/File.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

void Report(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

// The failure in flight (call it in a catch block) after the path it
// concerns, unless its message names that very path already ("gone.mov was
// not found.").
void ReportFailure(const std::string& where) {
    const FailureMessage message = CurrentFailureMessage();
    bool named = false;
    try {
        throw;
    } catch (const CFileException& failure) {
        named = failure.m_strFileName == where;
    } catch (...) {
    }
    if (named) {
        WriteText(stderr, std::string(message.Text()) + "\n");
    } else {
        Report(where, message.Text());
    }
}

int UsageError(const std::string& problem) {
    WriteText(stderr, "korvex-cli: " + problem + "\n" + kUsageText);
    return kUsageError;
}

// The folder part of the movie's path, its last separator included: the
// outputs go beside the movie. Empty for a bare name, the current folder.
std::string MovieFolder(const std::string& moviePath) {
    return moviePath.substr(0, moviePath.size() - DisplayName(moviePath).size());
}

// The movie's own description, read after the job and apart from it; empty
// when the movie cannot be opened again.
MovieDescription DescriptionOf(const std::string& moviePath) {
    CFile movie;
    if (!movie.Open(moviePath, CFile::modeRead)) {
        return {};
    }
    MovieDescription description = ReadMovieDescription(movie);
    movie.Close();
    return description;
}

// Runs the job on the number-th of count movies and reports its result. False
// when the movie was refused or failed, or an output could not be created;
// warnings leave it true.
bool ExtractOne(const std::string& moviePath, std::size_t number, std::size_t count,
                const CommandLine& line, ProgressLine& progress) {
    const std::string displayName = DisplayName(moviePath);
    const std::string folder =
        line.OutputFolder.empty() ? MovieFolder(moviePath) : line.OutputFolder;
    progress.Begin(displayName, number, count);
    try {
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, line.Options, progress, {folder}, &summary);
        if (outcome == JobOutcome::NotCameraMovie) {
            progress.Clear();
            Report(moviePath, kNotCameraMovieMessage);
            return false;
        }
        progress.Complete();
        progress.Clear();
        WriteText(stdout, SummaryLine(displayName, line.Options, summary));
        const long long frames = summary.FramesWalked;
        for (const std::string& warning : Warnings(summary, frames, DescriptionOf(moviePath))) {
            Report(moviePath, "warning: " + warning);
        }
        const auto shortfalls = Shortfalls(summary);
        for (const std::string& message : shortfalls) {
            Report(moviePath, message);
        }
        return shortfalls.empty();
    } catch (const CException&) {
        // A file error names the file itself: the movie, or an output file.
        progress.Clear();
        ReportFailure(moviePath);
    } catch (const std::bad_alloc&) {
        progress.Clear();
        ReportFailure(moviePath);
    }
    return false;
}

int Run(int argc, char** argv) {
    const CommandLine line =
        ParseCommandLine(CommandLineArguments(argc, argv), SystemCommandLineStyle());
    switch (line.Do) {
    case CommandLine::Action::Help:
        WriteText(stdout, kHelpText);
        return kAllDone;
    case CommandLine::Action::Version:
        WriteText(stdout, "korvex-cli " KORVEX_VERSION_TEXT "\n");
        return kAllDone;
    case CommandLine::Action::UsageError:
        return UsageError(line.Problem);
    case CommandLine::Action::Extract:
        break;
    }
    if (!line.OutputFolder.empty() && KindOfPath(line.OutputFolder) != PathKind::Folder) {
        return UsageError("no such folder: " + line.OutputFolder);
    }

    // Every argument is expanded first, so that the progress line can say
    // which movie of how many it is on; an argument that stands for no movie
    // is reported here and the others are still done.
    int status = kAllDone;
    std::vector<std::string> movies;
    for (const std::string& argument : line.Movies) {
        try {
            MovieArgument expanded = ExpandMovieArgument(argument);
            if (!expanded.Problem.empty()) {
                Report(argument, expanded.Problem);
                status = kSomeFailed;
            }
            movies.insert(movies.end(), expanded.Movies.begin(), expanded.Movies.end());
        } catch (const CException&) {
            ReportFailure(argument);
            status = kSomeFailed;
        }
    }

    ProgressLine progress(stderr, !line.Quiet && IsTerminal(stderr), TerminalColumns(stderr));
    for (std::size_t i = 0; i < movies.size(); ++i) {
        if (!ExtractOne(movies[i], i + 1, movies.size(), line, progress)) {
            status = kSomeFailed;
        }
    }
    return status;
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
