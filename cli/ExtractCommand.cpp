/*
 * Runs the extraction of one movie from its first progress line to its result. The description is
 * read in a pass of its own before the job, because it serves twice: it helps choose the WAV rate
 * that the job's settings carry, and afterwards the warnings check the job's summary against it.
 * Everything after Begin runs inside GuardedMovie.
 */
#include "cli/ExtractCommand.h"

#include "cli/SummaryLine.h"
#include "engine/ExtractFromMovie.h"
#include "engine/ReadMovieDescription.h"
#include "engine/WavRate.h"
#include "framework/File.h"
#include "framework/PathParts.h"
#include "jobs/JobNotes.h"
#include "jobs/OutputFolderFor.h"
#include "jobs/RefusalReason.h"

namespace {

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

} // namespace

MovieResult ExtractOne(const MovieTask& task) {
    const std::string& moviePath = task.MoviePath;
    const CommandLine& line = task.Line;
    ProgressLine& progress = task.Progress;
    const std::string displayName = NamePart(moviePath);
    JobSettings settings;
    // The job gets the flag's address, not its value, so that an interrupt raised while it runs
    // can still reach it.
    settings.Stop = &task.Interrupted;
    progress.Begin(displayName, task.Number, task.Count, task.Bytes);
    return GuardedMovie(moviePath, progress, [&] {
        // Worked out inside the guard, so that a framework exception thrown here fails this movie
        // alone.
        settings.OutputFolder = OutputFolderFor(moviePath, line.OutputFolder, task.Subfolders);
        const MovieDescription description = DescriptionOf(moviePath);
        WavRate wav;
        // Without -w or without sound asked, wav keeps its defaults and the settings' rate is left
        // untouched.
        if (line.Wav && line.Options.GetSound == 1) {
            wav = ChooseWavRate(line.Rate, description);
            settings.WavRate = wav.Rate;
        }
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, line.Options, progress, settings, &summary);
        // A refused movie leaves here, before Complete and the summary, so standard output gets no
        // line for it.
        if (outcome == JobOutcome::NotCameraMovie) {
            progress.Clear();
            Report(moviePath, RefusalText(moviePath, kRepairAdvice));
            return MovieResult::Failed;
        }
        const bool stopped = outcome == JobOutcome::Stopped;
        if (!stopped) {
            progress.Complete();
        }
        // Cleared before anything is printed, so that summary and messages do not run into the
        // progress line.
        progress.Clear();
        task.Output.Write(SummaryLine(task.NameRepeats ? moviePath : displayName, line.Options,
                                      summary, stopped));
        if (!wav.Problem.empty() && !summary.SoundFile.empty()) {
            // (No sound file at all is a shortfall of its own.)
            Report(moviePath, RawSoundNote(wav.Problem) + "; give --rate HZ to write a WAV file.");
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
        // A missing rate counts even when no sound file was made and the note above was left out.
        return shortfalls.empty() && wav.Problem.empty() ? MovieResult::Done : MovieResult::Failed;
    });
}
