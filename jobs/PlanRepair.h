#pragma once

#include "engine/ChooseRepairRates.h"
#include "engine/JobReporter.h"
#include "engine/OpenCameraMovie.h"
#include "engine/WalkWholeFrames.h"

#include <atomic>
#include <optional>
#include <string>

// How far a repair's plan got.
enum class RepairStep {
    NotCameraMovie, // the file is refused as no camera movie
    Stopped,        // the stop came during the walk
    Refused,        // the walk found nothing to repair (Refusal says why)
    NoRates,        // a rate is missing (Chosen.Problem says what to give)
    Ready,          // Walk and *Chosen.Rates make the repaired movie
};

// The repair of one movie up to its bytes, the same for every front end.
struct RepairPlan {
    RepairStep Step = RepairStep::NotCameraMovie;
    // The damaged movie, still open from the walk when Ready, so that the
    // copy reads what the walk read; empty when it is no camera movie.
    std::optional<OpenedMovie> Movie;
    WholeFrameWalk Walk;
    // The rates' notes (a source passed over, where a rate came from), and
    // the rates when Ready or the problem when NoRates.
    ChosenRates Chosen;
    std::string Refusal; // Refused only: one sentence ending with a full stop
};

// Plans the repair of the movie at moviePath: opens it once, walks it
// (WalkWholeFrames, reporting to reporter as its file name and looking at
// stop), then chooses its rates (ChooseRepairRates) from request, the movie's
// own description and, only while a rate is missing, the movies beside it
// (NeighboursNearestFirst, read with ReadRateSource). The repaired movie is
// RepairedMoviePieces(plan.Walk, *plan.Chosen.Rates): WriteRepairedMovie
// writes it from plan.Movie, a front end without files joins its pieces.
// Throws CFileException when the movie cannot be opened or read,
// CMemoryException when memory runs out.
RepairPlan PlanRepair(const std::string& moviePath, const RateRequest& request,
                      JobReporter& reporter, const std::atomic<bool>* stop);
