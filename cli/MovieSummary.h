#pragma once

#include "engine/ExtractFromMovie.h"
#include "engine/ExtractionOptions.h"

#include <string>
#include <vector>

// The line korvex-cli prints on stdout after a completed movie, its fields
// split by tabs so that scripts can cut it:
//   clip.mov <TAB> 12 pictures <TAB> clip.raw <TAB> 48000 bytes
//   clip.mov <TAB> 12 pictures <TAB> no sound asked
//   clip.mov <TAB> 12 pictures <TAB> no sound file made
// The sound file is named without its folder. Ends with a newline.
std::string SummaryLine(const std::string& displayName, const ExtractionOptions& options,
                        const JobSummary& summary);

// What was asked but not made, one message per shortfall (none when all was
// made): pictures that could not be created, or a sound file that could not.
std::vector<std::string> Shortfalls(const ExtractionOptions& options, const JobSummary& summary,
                                    long long framesWalked);
