#pragma once

#include "engine/ChooseRepairRates.h"

#include <string>

// Repairs the movie number movie at path as korvex-cli --repair does (the
// same PlanRepair: its rates from request, the movie's own description, then
// the movies beside it), and tells the page "repairing" at every new percent,
// then "repaired" with the new movie as pieces of this one, or "unrepaired"
// with why.
void RepairForPage(int movie, const std::string& path, const RateRequest& request);
