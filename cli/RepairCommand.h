#pragma once

#include "cli/MovieRun.h"
#include "engine/ChooseRepairRates.h"

#include <optional>
#include <string>
#include <vector>

// Repairs the task's movie and reports its result: Failed when it was
// refused, held no whole frame, found no rates or its new movie could not be
// made; Interrupted when the stop came first (nothing is then left). The
// movie is opened once, for the walk, its own description and the copy.
MovieResult RepairOne(const MovieTask& task);

// The camera movies beside moviePath that could lend it their rates: the
// .mov files of its folder as a folder argument lists them, whatever
// moviePath itself is called, nearest first by where its name stands or would
// stand in their name order (one before, one after, two before, ...); the
// movie itself is not among them. None when the folder cannot be read.
std::vector<std::string> NeighboursNearestFirst(const std::string& moviePath);

// What the movie at path offers the repair of another as a source of rates
// (ChooseRepairRates' SourceReader): one opening for its description and its
// first whole frame; nothing when it cannot be opened or read, or is no
// camera movie.
std::optional<RateSource> ReadRateSource(const std::string& path);
