#pragma once

#include "engine/JpegFrameSize.h"
#include "engine/ReadMovieDescription.h"
#include "engine/RepairedMoviePieces.h"
#include "engine/WalkWholeFrames.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What another movie offers a repair: its description's rates and the size
// of its first whole frame.
struct RateSource {
    MovieDescription Description;
    std::optional<FrameSize> Size;
};

// What the user said about a repair's rates; each member empty when not given.
struct RateRequest {
    std::uint32_t Fps = 0;       // --fps N
    std::uint32_t SoundRate = 0; // --rate HZ
    std::string Like;            // --like GOOD.mov
};

// The rates of one repair, or what the user must give.
struct ChosenRates {
    std::optional<RepairRates> Rates;
    // Lines for standard error, in order: a source that was asked and gave
    // nothing, and why; where each rate came from when it was not the movie's
    // own description; a rate of the user's that differs from the movie's own
    // intact description. Each is one sentence ending with a full stop.
    std::vector<std::string> Notes;
    // No rates: what is missing and what to give, one sentence.
    std::string Problem;
    // No rates because the --like movie's frames are of another size than
    // the walked movie's: one sentence that gives both sizes and ends with a
    // full stop. The movie is refused rather than given another mode's rates.
    std::string Refusal;
};

// Reads what a movie offers as a rate source; nothing when it cannot be
// opened or read, or is no camera movie. Each front end reads its own way
// (files beside the movie, or the movies dropped with it on a page).
using SourceReader = std::function<std::optional<RateSource>(const std::string& path)>;

// The rates for the walked movie, each from the first source that has it:
// --fps and --rate; the --like movie's description; the movie's own
// description (walk.Description), unless it lists fewer frames than the walk
// found, which shows it is not this movie's; then the movies in neighbours,
// nearest first, whose first whole frame has walk.Size ("_repaired" in a
// name passes a movie over). A --like movie whose first whole frame has
// another size than walk.Size (both known) ends the choice with Refusal and
// no rates: the user named a movie of another mode. A description gives a
// frame rate when it has one and a sound rate when its sound is 8-bit
// unsigned mono at 1 to 65535 Hz; a source may give one and not the other,
// and the next one completes it. Sources are read only while a rate is
// missing.
ChosenRates ChooseRepairRates(const WholeFrameWalk& walk, const RateRequest& request,
                              const std::vector<std::string>& neighbours, const SourceReader& read);

// The frame rate as people write it: "15", or "29.97" for 30000 in 1001.
std::string FramesPerSecondText(const FrameRate& rate);
