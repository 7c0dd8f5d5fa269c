#pragma once

#include "engine/ChooseRepairRates.h"
#include "engine/JobReporter.h"
#include "engine/RepairedMoviePieces.h"
#include "engine/WalkWholeFrames.h"
#include "framework/File.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// How far a repair's plan got.
enum class RepairStep {
    NotCameraMovie,  // the file is refused as no camera movie
    AlreadyRepaired, // its name is a repaired movie's: it is passed over
    NothingToRepair, // its own index reads whole: it plays as it is
    Stopped,         // the stop came first
    Refused,         // the walk found nothing to repair, or the --like movie is of another
                     // frame size (Refusal says why)
    NoRates,         // a rate is missing (Chosen.Problem says what to give)
    Unplayable,      // the repaired movie would not read whole (Refusal says why)
    Ready,           // Pieces are the repaired movie, read back whole
};

// The repair of one movie up to its bytes, the same for every front end.
struct RepairPlan {
    RepairStep Step = RepairStep::NotCameraMovie;
    // The damaged movie, still open from the walk when Ready, so that the
    // copy reads what the walk read.
    std::optional<CFile> Movie;
    WholeFrameWalk Walk;
    // The rates' notes (a source passed over, where a rate came from), and
    // the rates when Ready or the problem when NoRates.
    ChosenRates Chosen;
    // What the user is told beside the result, in order: how the media data
    // was found and ended (the walk's notes), then the rates' notes.
    std::vector<std::string> Notes;
    // Ready: the repaired movie (RepairedMoviePieces of Walk and the rates).
    std::vector<RepairPiece> Pieces;
    // Refused and Unplayable: one sentence ending with a full stop.
    std::string Refusal;
};

// Plans the repair of the movie at moviePath, the same for every front end:
// a name of a repaired movie (IsRepairedName) is passed over unopened; the
// movie is opened once; when its own index reads whole (CheckMovieIndex,
// Playable) nothing is done to it; it is walked (WalkWholeFrames, reporting
// to reporter as its file name and looking at stop), its rates chosen
// (ChooseRepairRates) from request, the movie's own description and, only
// while a rate is missing, the movies beside it (NeighboursNearestFirst, read
// with ReadRateSource), a --like movie of another frame size refusing it;
// then the repaired movie's pieces are read back as
// players read them (RepairedMovieBytes, CheckMovieIndex, Exact) before the
// plan is Ready: no front end ever offers a movie that does not play.
// WriteRepairedMovie writes Pieces from plan.Movie; a front end without
// files joins them. Throws CFileException when the movie cannot be opened or
// read, CMemoryException when memory runs out.
RepairPlan PlanRepair(const std::string& moviePath, const RateRequest& request,
                      JobReporter& reporter, const std::atomic<bool>* stop);
