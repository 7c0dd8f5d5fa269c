/*
 * Plans a repair without writing anything: it checks the movie's own index, walks the frames,
 * chooses rates, lays out the new movie in pieces and reads that layout back through the same
 * index check. A stage that gives no reason to go on ends the plan with its own step. Only a Ready
 * plan leaves with its movie still open.
 */
#include "jobs/PlanRepair.h"

#include "engine/CheckMovieIndex.h"
#include "engine/RepairedMovieBytes.h"
#include "framework/PathParts.h"
#include "jobs/NeighboursNearestFirst.h"
#include "jobs/ReadRateSource.h"

#include <vector>

namespace {

// Closes the file but keeps the walk, notes and refusal for the caller to report.
RepairPlan Ended(RepairPlan plan, RepairStep step) {
    plan.Step = step;
    if (plan.Movie) {
        plan.Movie->Close();
        plan.Movie.reset();
    }
    return plan;
}

} // namespace

RepairPlan PlanRepair(const std::string& moviePath, const RateRequest& request,
                      JobReporter& reporter, const std::atomic<bool>* stop) {
    RepairPlan plan;
    const std::string name = NamePart(moviePath);
    if (IsRepairedName(name)) {
        plan.Step = RepairStep::AlreadyRepaired;
        return plan;
    }
    plan.Movie.emplace(moviePath, CFile::modeRead);
    // Refers into the plan, so it must not be used once Ended has taken the plan over.
    CFile& movie = *plan.Movie;

    // A movie that plays as it is is never made worse by a copy.
    FileBytes own(movie);
    const IndexReading asItIs = CheckMovieIndex(own, IndexCheck::Playable, stop);
    // Looked at before Problem: a check broken off has no verdict, and an empty Problem would pass
    // for nothing to repair.
    if (asItIs.Stopped) {
        return Ended(std::move(plan), RepairStep::Stopped);
    }
    if (asItIs.Problem.empty()) {
        return Ended(std::move(plan), RepairStep::NothingToRepair);
    }

    switch (WalkWholeFrames(movie, name, reporter, stop, &plan.Walk)) {
    case WalkOutcome::NotCameraMovie:
        return Ended(std::move(plan), RepairStep::NotCameraMovie);
    case WalkOutcome::Stopped:
        return Ended(std::move(plan), RepairStep::Stopped);
    case WalkOutcome::Walked:
        break;
    }
    plan.Notes = plan.Walk.Notes;
    plan.Refusal = RepairRefusal(plan.Walk);
    if (!plan.Refusal.empty()) {
        return Ended(std::move(plan), RepairStep::Refused);
    }

    // With both rates given no other source is read; the folder need not be.
    const bool bothGiven = request.Fps != 0 && request.SoundRate != 0;
    plan.Chosen = ChooseRepairRates(
        plan.Walk, request,
        bothGiven ? std::vector<std::string>{} : NeighboursNearestFirst(moviePath), ReadRateSource);
    // Added before the outcome is looked at, so a plan refused or left without rates carries these
    // notes too.
    plan.Notes.insert(plan.Notes.end(), plan.Chosen.Notes.begin(), plan.Chosen.Notes.end());
    if (!plan.Chosen.Refusal.empty()) {
        plan.Refusal = plan.Chosen.Refusal;
        return Ended(std::move(plan), RepairStep::Refused);
    }
    if (!plan.Chosen.Rates) {
        return Ended(std::move(plan), RepairStep::NoRates);
    }

    plan.Pieces = RepairedMoviePieces(plan.Walk, *plan.Chosen.Rates);
    RepairedMovieBytes repaired(plan.Pieces, movie);
    // The new index is held to Exact, where the movie's own had only to be Playable.
    const IndexReading readBack = CheckMovieIndex(repaired, IndexCheck::Exact, stop);
    if (readBack.Stopped) {
        return Ended(std::move(plan), RepairStep::Stopped);
    }
    if (!readBack.Problem.empty()) {
        plan.Refusal =
            "the repaired movie would not play: " + readBack.Problem + "; nothing was written.";
        // Leaves no layout behind in a plan that must not be written.
        plan.Pieces.clear();
        return Ended(std::move(plan), RepairStep::Unplayable);
    }
    plan.Step = RepairStep::Ready;
    return plan;
}
