#pragma once

#include "cli/MovieTask.h"

// Repairs the task's movie (PlanRepair, then WriteRepairedMovie from the
// plan's opening) and reports its result: Failed when it was refused, held no
// whole frame, found no rates or its new movie could not be made;
// Interrupted when the stop came first (nothing is then left).
MovieResult RepairOne(const MovieTask& task);
