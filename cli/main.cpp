// korvex-cli: the extraction engine for scripts and terminals. Every movie is
// done on its own: a refusal or failure is reported and the next movie goes on.
// An interrupt stops the movie in hand cleanly and ends the run.

#include "KorvexVersion.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/FileSystem.h"
#include "cli/Interrupt.h"
#include "cli/MovieArguments.h"
#include "cli/MovieSummary.h"
#include "cli/ProgressLine.h"
#include "cli/RepairRates.h"
#include "engine/ExtractFromMovie.h"
#include "engine/ReadCameraMovie.h"
#include "engine/ReadMovieDescription.h"
#include "engine/RepairMovie.h"
#include "engine/WavRate.h"
#include "framework/Exception.h"
#include "framework/FailureMessage.h"
#include "framework/File.h"
#include "framework/PathParts.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;
constexpr int kInterrupted = 130; // as shells report a program ended by SIGINT

void Report(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

// The failure in flight (call it in a catch block), in FailureLine's words.
void ReportFailure(const std::string& where) {
    WriteText(stderr, FailureLine(where) + "\n");
}

// Standard output, where the summary lines go: the interface for scripts, so
// a write that fails there (a full disk under a redirection) fails the run.
// The failure is told once on standard error; later lines are not tried.
class SummaryOutput {
  public:
    void Write(const std::string& text) {
        if (m_failed) {
            return;
        }
        if (const std::string problem = WriteText(stdout, text); !problem.empty()) {
            m_failed = true;
            Report("korvex-cli", "cannot write the summary: " + problem);
        }
    }
    bool Failed() const { return m_failed; }

  private:
    bool m_failed = false;
};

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

// The movie's own description, apart from the job: read once before it, for
// the WAV file's rate and the frame count's cross-check. Empty when the movie
// cannot be opened; the job then tells why.
MovieDescription DescriptionOf(const std::string& moviePath) {
    CFile movie;
    if (!movie.Open(moviePath, CFile::modeRead)) {
        return {};
    }
    MovieDescription description = ReadMovieDescription(movie);
    movie.Close();
    return description;
}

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

// Runs the job on the number-th of count movies and reports its result.
// Failed when the movie was refused or failed, an output could not be created
// or -w found no rate; warnings leave it Done. Interrupted when the job
// stopped on the flag: its line says so, and no shortfall or warning is told
// of a walk that did not end.
MovieResult ExtractOne(const std::string& moviePath, std::size_t number, std::size_t count,
                       const CommandLine& line, const std::atomic<bool>& interrupted,
                       ProgressLine& progress, SummaryOutput& output) {
    const std::string displayName = NamePart(moviePath);
    JobSettings settings;
    // The outputs go beside the movie unless told otherwise: its folder part
    // is empty for a bare name (the current folder) and "C:" for "C:clip.mov".
    settings.OutputFolder = line.OutputFolder.empty() ? FolderPart(moviePath) : line.OutputFolder;
    settings.Stop = &interrupted;
    progress.Begin(displayName, number, count);
    return GuardedMovie(moviePath, progress, [&] {
        const MovieDescription description = DescriptionOf(moviePath);
        WavRate wav;
        if (line.Wav && line.Options.GetSound == 1) {
            wav = ChooseWavRate(line.Rate, description);
            settings.WavRate = wav.Rate;
        }
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, line.Options, progress, settings, &summary);
        if (outcome == JobOutcome::NotCameraMovie) {
            progress.Clear();
            Report(moviePath, kNotCameraMovieMessage);
            return MovieResult::Failed;
        }
        const bool stopped = outcome == JobOutcome::Stopped;
        if (!stopped) {
            progress.Complete();
        }
        progress.Clear();
        output.Write(SummaryLine(displayName, line.Options, summary, stopped));
        if (!wav.Problem.empty() && !summary.SoundFile.empty()) {
            // (No sound file at all is a shortfall of its own.)
            Report(moviePath, "the sound was written raw, not as a WAV file: " + wav.Problem +
                                  "; give --rate HZ to write a WAV file.");
        }
        if (stopped) {
            return MovieResult::Interrupted;
        }
        for (const std::string& warning : Warnings(summary, description)) {
            Report(moviePath, "warning: " + warning);
        }
        const auto shortfalls = Shortfalls(summary);
        for (const std::string& message : shortfalls) {
            Report(moviePath, message);
        }
        return shortfalls.empty() && wav.Problem.empty() ? MovieResult::Done : MovieResult::Failed;
    });
}

// What a movie offers the repair of another as a source of rates; nothing
// when it cannot be opened or read, or is no camera movie.
std::optional<RateSource> ReadRateSource(const std::string& path) {
    try {
        CFile movie;
        if (!movie.Open(path, CFile::modeRead)) {
            return std::nullopt;
        }
        if (!ReadCameraMovie(movie)) {
            return std::nullopt;
        }
        RateSource source;
        source.Description = ReadMovieDescription(movie);
        movie.Close();
        source.Size = FirstFrameSize(path);
        return source;
    } catch (const CException&) {
        return std::nullopt; // a source that cannot be read serves no one
    }
}

// The .mov files beside the movie, in name order; none when the folder
// cannot be read.
std::vector<std::string> MoviesBeside(const std::string& moviePath) {
    const std::string folder = FolderPart(moviePath);
    try {
        return ExpandMovieArgument(folder.empty() ? "." : folder).Movies;
    } catch (const CException&) {
        return {};
    }
}

// A stop during the walk or the copy: the repair leaves nothing behind.
const char kRepairInterrupted[] = "interrupted; no repaired movie was written.";

// Repairs the number-th of count movies and reports its result: Failed when
// it was refused, held no whole frame, found no rates or its new movie could
// not be made; Interrupted when the stop came first (nothing is then left).
MovieResult RepairOne(const std::string& moviePath, std::size_t number, std::size_t count,
                      const CommandLine& line, const std::atomic<bool>& interrupted,
                      ProgressLine& progress, SummaryOutput& output) {
    const std::string displayName = NamePart(moviePath);
    progress.Begin(displayName, number, count);
    return GuardedMovie(moviePath, progress, [&] {
        MovieWalk walk;
        const WalkOutcome walked = WalkForRepair(moviePath, progress, &interrupted, &walk);
        if (walked == WalkOutcome::Walked) {
            progress.Complete();
        }
        progress.Clear();
        switch (walked) {
        case WalkOutcome::NotCameraMovie:
            Report(moviePath, kNotCameraMovieMessage);
            return MovieResult::Failed;
        case WalkOutcome::Stopped:
            Report(moviePath, kRepairInterrupted);
            return MovieResult::Interrupted;
        case WalkOutcome::Walked:
            break;
        }
        if (walk.Frames.empty()) {
            Report(moviePath, "no whole frame found; there is nothing to repair.");
            return MovieResult::Failed;
        }
        if (!walk.Size) {
            Report(moviePath, "the first frame's JPEG header gives no size; nothing was written.");
            return MovieResult::Failed;
        }
        const RateRequest request{line.Fps, line.Rate, line.Like};
        const bool bothGiven = line.Fps != 0 && line.Rate != 0;
        const ChosenRates chosen = ChooseRepairRates(
            moviePath, walk, bothGiven ? MovieDescription{} : DescriptionOf(moviePath), request,
            bothGiven ? std::vector<std::string>{} : MoviesBeside(moviePath), ReadRateSource);
        for (const std::string& note : chosen.Notes) {
            Report(moviePath, note);
        }
        if (!chosen.Rates) {
            Report(moviePath, chosen.Problem);
            return MovieResult::Failed;
        }
        const std::string folder =
            line.OutputFolder.empty() ? FolderPart(moviePath) : line.OutputFolder;
        RepairedMovie repaired;
        CFileException error;
        switch (WriteRepairedMovie(moviePath, walk, *chosen.Rates, folder, &interrupted, &repaired,
                                   &error)) {
        case RepairOutcome::NotCreated:
            Report(moviePath, "the repaired movie could not be created: " +
                                  std::string(error.GetErrorMessage()));
            return MovieResult::Failed;
        case RepairOutcome::Stopped:
            Report(moviePath, kRepairInterrupted);
            return MovieResult::Interrupted;
        case RepairOutcome::Repaired:
            break;
        }
        output.Write(RepairSummaryLine(displayName, repaired.Path,
                                       static_cast<long long>(walk.Frames.size()), *chosen.Rates));
        return MovieResult::Done;
    });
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
    if (!line.OutputFolder.empty() && KindOfPath(line.OutputFolder) != PathKind::Folder) {
        return UsageError("no such folder: " + line.OutputFolder);
    }

    // From here on an interrupt only raises the flag; the job and the loop
    // below look at it.
    const std::atomic<bool>& interrupted = CatchInterrupts();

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
    SummaryOutput output;
    for (std::size_t i = 0; i < movies.size(); ++i) {
        if (interrupted.load()) {
            // Between two movies: no line to mark, so the next one is named.
            WriteText(stderr, "korvex-cli: interrupted before " + movies[i] + "\n");
            return kInterrupted;
        }
        const auto one = line.Repair ? RepairOne : ExtractOne;
        switch (one(movies[i], i + 1, movies.size(), line, interrupted, progress, output)) {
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
