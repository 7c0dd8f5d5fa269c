#pragma once

#include "cli/MovieTask.h"

// Repairs the task's movie (PlanRepair, then WriteRepairedMovie from the
// plan's opening) and reports its result: Done when it was repaired, or when
// there was nothing to repair (its index reads whole, or it is a repaired
// movie itself); Failed when it was refused, held no whole frame, found no
// rates, would not have played or its new movie could not be made;
// Interrupted when the stop came first (nothing is then left).
MovieResult RepairOne(const MovieTask& task);
