#pragma once

#include "engine/ChooseRepairRates.h"

#include <optional>
#include <string>

// What the movie at path offers the repair of another as a source of rates
// (ChooseRepairRates' SourceReader): one opening for its description and its
// first whole frame; nothing when it cannot be opened or read, or is no
// camera movie.
std::optional<RateSource> ReadRateSource(const std::string& path);
