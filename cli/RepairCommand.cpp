/*
 * Takes one movie through its repair, from the first read to the result line. PlanRepair gives a
 * plan with the opened movie, its walk and the chosen rates; WriteRepairedMovie then builds the
 * new file from that same plan. Each way out becomes a MovieResult: shortfalls go to standard
 * error through Report, and only a finished repair writes a line to task.Output. The progress line
 * is erased between planning and the first message, so that messages start at the left margin.
 */
#include "cli/RepairCommand.h"

#include "cli/SummaryLine.h"
#include "engine/ExtractFromMovie.h"
#include "engine/WriteRepairedMovie.h"
#include "framework/PathParts.h"
#include "jobs/OutputFolderFor.h"
#include "jobs/PlanRepair.h"
#include "jobs/RefusalReason.h"

namespace {

// A stop during the walk or the copy: the repair leaves nothing behind.
const char kRepairInterrupted[] = "interrupted; no repaired movie was written.";

} // namespace

MovieResult RepairOne(const MovieTask& task) {
    const std::string& moviePath = task.MoviePath;
    const CommandLine& line = task.Line;
    ProgressLine& progress = task.Progress;
    const std::string displayName = NamePart(moviePath);
    progress.Begin(displayName, task.Number, task.Count, task.Bytes);
    return GuardedMovie(moviePath, progress, [&] {
        RepairPlan plan = PlanRepair(moviePath, RateRequest{line.Fps, line.Rate, line.Like},
                                     progress, &task.Interrupted);
        // Complete draws 100 %, which would be untrue for a walk that was stopped or a file that
        // is no camera movie.
        if (plan.Step != RepairStep::NotCameraMovie && plan.Step != RepairStep::Stopped) {
            progress.Complete();
        }
        progress.Clear();
        switch (plan.Step) {
        case RepairStep::NotCameraMovie:
            Report(moviePath, RefusalText(moviePath, kRepairAdvice));
            return MovieResult::Failed;
        case RepairStep::Stopped:
            Report(moviePath, kRepairInterrupted);
            return MovieResult::Interrupted;
        case RepairStep::Refused:
            Report(moviePath, plan.Refusal);
            return MovieResult::Failed;
        // NoRates goes on with Ready, so that the notes, such as a --like movie passed over, are
        // reported before the problem that ends the repair.
        case RepairStep::NoRates:
        case RepairStep::Ready:
            break;
        }
        for (const std::string& note : plan.Chosen.Notes) {
            Report(moviePath, note);
        }
        if (!plan.Chosen.Rates) {
            Report(moviePath, plan.Chosen.Problem);
            return MovieResult::Failed;
        }
        RepairedMovie repaired;
        CFileException error;
        switch (WriteRepairedMovie(*plan.Movie, displayName, plan.Walk, *plan.Chosen.Rates,
                                   OutputFolderFor(moviePath, line.OutputFolder, task.Subfolders),
                                   &task.Interrupted, &repaired, &error)) {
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
        // The source is closed before the result line goes out, so a script acting on that line
        // does not find it still open here.
        plan.Movie->File.Close();
        task.Output.Write(
            RepairSummaryLine(task.NameRepeats ? moviePath : displayName, repaired.Path,
                              static_cast<long long>(plan.Walk.Frames.size()), *plan.Chosen.Rates));
        return MovieResult::Done;
    });
}
