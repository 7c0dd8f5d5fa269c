#pragma once

#include "engine/JpegFrameSize.h"
#include "engine/ReadMovieDescription.h"
#include "engine/RepairMovie.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a healthy movie offers a repair: its description's rates and the size
// of its first frame.
struct RateSource {
    MovieDescription Description;
    std::optional<FrameSize> Size;
};

// Where a repair looks for its rates; each member empty when not given.
struct RateRequest {
    std::uint32_t Fps = 0;       // --fps N
    std::uint32_t SoundRate = 0; // --rate HZ
    std::string Like;            // --like GOOD.mov
};

// The rates of one repair, or what the user must give.
struct ChosenRates {
    std::optional<RepairRates> Rates;
    // The movie whose description gave them (the broken one itself, the
    // --like movie or a neighbour); empty when --fps and --rate gave both.
    std::string From;
    // Lines for standard error, in order: a source passed over and why, the
    // neighbour used. Each is one sentence ending with a full stop.
    std::vector<std::string> Notes;
    // No rates: what to give, one sentence.
    std::string Problem;
};

// Reads what a movie offers as a rate source; nothing when it cannot be
// opened or is no camera movie. Throws CFileException when a read fails.
using SourceReader = std::function<std::optional<RateSource>(const std::string& path)>;

// The rates for the walked movie at moviePath, from the first source that
// serves: its own description when it gives a frame rate and a usable sound
// rate (8-bit unsigned mono, 1 to 65535 Hz) and lists no fewer frames than
// the walk found; then the --like movie's; then the nearest movie in
// neighbours (the .mov files of its folder in name order, the movie among
// them by its name) whose description serves and whose first frame has walk's size,
// looking one before, one after, two before, and so on; a repaired movie
// ("_repaired" in its name) is passed over. --fps and --rate override what
// the source says, and when both are given no source is read.
ChosenRates ChooseRepairRates(const std::string& moviePath, const MovieWalk& walk,
                              const MovieDescription& own, const RateRequest& request,
                              const std::vector<std::string>& neighbours, const SourceReader& read);

// The frame rate as people write it: "15", or "29.97" for 30000 in 1001.
std::string FramesPerSecondText(const FrameRate& rate);
