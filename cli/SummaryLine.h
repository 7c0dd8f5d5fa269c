#pragma once

#include "engine/ExtractFromMovie.h"
#include "engine/ExtractionOptions.h"
#include "engine/ReadMovieDescription.h"
#include "engine/RepairedMoviePieces.h"

#include <string>
#include <vector>

// The line korvex-cli prints on stdout after a completed or interrupted
// movie, its fields split by tabs so that scripts can cut it:
//   clip.mov <TAB> 12 pictures <TAB> clip.raw <TAB> 48000 bytes
//   clip.mov <TAB> 12 pictures <TAB> no sound asked
//   clip.mov <TAB> 12 pictures <TAB> no sound file made
//   clip.mov <TAB> 5 pictures <TAB> clip.wav <TAB> 20000 bytes <TAB> interrupted
// The sound file is named without its folder (.raw or .wav); the bytes are
// its samples, a WAV header not counted. An interrupted movie's line ends
// with the field "interrupted". Ends with a newline.
std::string SummaryLine(const std::string& displayName, const ExtractionOptions& options,
                        const JobSummary& summary, bool interrupted = false);

// The line korvex-cli --repair prints on stdout after a repaired movie, its
// fields split by tabs: the movie, the new movie (without its folder), its
// frames and its rates, ending with a newline:
//   clip.mov <TAB> clip_repaired.mov <TAB> 120 frames <TAB> 15 fps <TAB> 8000 Hz
std::string RepairSummaryLine(const std::string& displayName, const std::string& repairedPath,
                              long long frames, const RepairRates& rates);
