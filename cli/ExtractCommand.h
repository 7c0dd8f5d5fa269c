#pragma once

#include "cli/MovieTask.h"

// Takes the task's movie apart (ExtractFromMovie) and reports its result:
// Failed when the movie was refused or failed, an output could not be
// created or -w found no rate; warnings leave it Done. Interrupted when the
// job stopped on the flag: its line says so, and no shortfall or warning is
// told of a walk that did not end.
MovieResult ExtractOne(const MovieTask& task);
