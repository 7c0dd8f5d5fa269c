// korvex-cli: the extraction engine for scripts and terminals. Every movie is
// done on its own: a refusal or failure is reported and the next movie goes on.

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/MovieSummary.h"
#include "cli/ProgressLine.h"
#include "engine/ExtractFromMovie.h"
#include "engine/MovieNames.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

void ReportError(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

int UsageError(const std::string& problem) {
    WriteText(stderr, "korvex-cli: " + problem + "\n" + kUsageText);
    return kUsageError;
}

bool IsFolder(const std::string& utf8Path) {
    const std::u8string path(reinterpret_cast<const char8_t*>(utf8Path.data()), utf8Path.size());
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(path), error);
}

// The folder part of the movie's path, its last separator included: the
// outputs go beside the movie. Empty for a bare name, the current folder.
std::string MovieFolder(const std::string& moviePath) {
    return moviePath.substr(0, moviePath.size() - DisplayName(moviePath).size());
}

// Runs the job on one movie and reports its result. False when the movie was
// refused or failed, or an output could not be created.
bool ExtractOne(const std::string& moviePath, const CommandLine& line, ProgressLine& progress) {
    const std::string displayName = DisplayName(moviePath);
    const std::string folder =
        line.OutputFolder.empty() ? MovieFolder(moviePath) : line.OutputFolder;
    progress.Begin(displayName);
    try {
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, line.Options, progress, {folder}, &summary);
        progress.Clear();
        if (outcome == JobOutcome::NotCameraMovie) {
            ReportError(moviePath, kNotCameraMovieMessage);
            return false;
        }
        WriteText(stdout, SummaryLine(displayName, line.Options, summary));
        const auto shortfalls = Shortfalls(line.Options, summary, summary.FramesWalked);
        for (const std::string& message : shortfalls) {
            ReportError(moviePath, message);
        }
        return shortfalls.empty();
    } catch (const CException&) {
        // A file error names the file itself: the movie, or an output file.
        progress.Clear();
        ReportError(moviePath, CurrentFailureMessage().Text());
    } catch (const std::bad_alloc&) {
        progress.Clear();
        ReportError(moviePath, CurrentFailureMessage().Text());
    }
    return false;
}

int Run(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(CommandLineArguments(argc, argv));
    switch (line.Do) {
    case CommandLine::Action::Help:
        WriteText(stdout, kHelpText);
        return kAllDone;
    case CommandLine::Action::Version:
        WriteText(stdout, KORVEX_VERSION "\n");
        return kAllDone;
    case CommandLine::Action::UsageError:
        return UsageError(line.Problem);
    case CommandLine::Action::Extract:
        break;
    }
    if (!line.OutputFolder.empty() && !IsFolder(line.OutputFolder)) {
        return UsageError("no such folder: " + line.OutputFolder);
    }

    ProgressLine progress(stderr, !line.Quiet && IsTerminal(stderr), TerminalColumns(stderr));
    int status = kAllDone;
    for (const std::string& movie : line.Movies) {
        if (!ExtractOne(movie, line, progress)) {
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
