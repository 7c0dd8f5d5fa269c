#include "jobs/PlanRepair.h"

#include "framework/PathParts.h"
#include "jobs/NeighboursNearestFirst.h"
#include "jobs/ReadRateSource.h"

#include <vector>

RepairPlan PlanRepair(const std::string& moviePath, const RateRequest& request,
                      JobReporter& reporter, const std::atomic<bool>* stop) {
    RepairPlan plan;
    plan.Movie = OpenCameraMovie(moviePath);
    if (!plan.Movie) {
        plan.Step = RepairStep::NotCameraMovie;
        return plan;
    }
    if (WalkWholeFrames(*plan.Movie, NamePart(moviePath), reporter, stop, &plan.Walk) ==
        WalkOutcome::Stopped) {
        plan.Step = RepairStep::Stopped;
        return plan;
    }
    plan.Refusal = RepairRefusal(plan.Walk);
    if (!plan.Refusal.empty()) {
        plan.Step = RepairStep::Refused;
        return plan;
    }
    // With both rates given no other source is read; the folder need not be.
    const bool bothGiven = request.Fps != 0 && request.SoundRate != 0;
    plan.Chosen = ChooseRepairRates(
        plan.Walk, request,
        bothGiven ? std::vector<std::string>{} : NeighboursNearestFirst(moviePath), ReadRateSource);
    plan.Step = plan.Chosen.Rates ? RepairStep::Ready : RepairStep::NoRates;
    return plan;
}
