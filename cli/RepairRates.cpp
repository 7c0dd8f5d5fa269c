/*
 * Settles the frame rate and sound rate for a repair by trying sources in order until one gives
 * both. RatesOf turns a description into a pair or a reason, and ChooseRepairRates feeds it the
 * movie's own description, then the --like movie's, then the neighbours'. Other movies are reached
 * only through the read callback, and an exception from it ends the search. Rates given by the
 * request are laid over the result last.
 */
#include "cli/RepairRates.h"

#include "engine/WavRate.h"
#include "engine/QuickTimeWriter.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Found {
    FrameRate Frames;
    std::uint32_t SoundRate = 0;
};

// The rates a description gives, or why it gives none.
std::optional<Found> RatesOf(const MovieDescription& description, std::string* why) {
    // All or nothing: a description with a frame rate but no usable sound rate gives no pair. *why
    // is set only on failure.
    if (!description.Frames) {
        *why = "its description gives no frame rate";
        return std::nullopt;
    }
    const WavRate sound = ChooseWavRate(0, description);
    if (sound.Rate == 0) {
        *why = sound.Problem;
        return std::nullopt;
    }
    if (sound.Rate > kMostMovieSoundRate) {
        *why = "its sound rate of " + std::to_string(sound.Rate) + " Hz is above " +
               std::to_string(kMostMovieSoundRate);
        return std::nullopt;
    }
    return Found{*description.Frames, sound.Rate};
}

// Looks at the name alone, so a folder with "_repaired" in its name does not rule out the movies
// in it.
bool IsRepaired(const std::string& path) {
    return NamePart(path).find("_repaired") != std::string::npos;
}

} // namespace

std::string FramesPerSecondText(const FrameRate& rate) {
    // A whole rate is printed without decimals: 600 in 40 gives "15". The zero test comes first
    // because the remainder by zero is undefined.
    if (rate.FrameDuration != 0 && rate.TimeScale % rate.FrameDuration == 0) {
        return std::to_string(rate.TimeScale / rate.FrameDuration);
    }
    char text[32];
    std::snprintf(
        text, sizeof text, "%.3f",
        rate.FrameDuration == 0 ? 0.0 : static_cast<double>(rate.TimeScale) / rate.FrameDuration);
    std::string shown = text;
    // Trailing zeros go, then a bare point: "29.970" becomes "29.97", and "0.000" becomes "0." and
    // then "0". The search stops at the point, so zeros before it stay, as in "10.000".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

ChosenRates ChooseRepairRates(const std::string& moviePath, const MovieWalk& walk,
                              const MovieDescription& own, const RateRequest& request,
                              const std::vector<std::string>& neighbours,
                              const SourceReader& read) {
    ChosenRates chosen;
    std::optional<Found> found;
    // One missing rate is enough to need a source: --fps 15 alone still searches, for the sound
    // rate.
    if (request.Fps == 0 || request.SoundRate == 0) {
        std::string why;
        found = RatesOf(own, &why);
        // A description listing 100 frames where the walk found 120 is out of date, so its rates
        // are dropped too. One that gives no count is kept.
        if (found && own.VideoSamples &&
            *own.VideoSamples < static_cast<std::uint64_t>(walk.Frames.size())) {
            found.reset();
        }
        if (found) {
            chosen.From = moviePath;
        }
    }
    if (!found && (request.Fps == 0 || request.SoundRate == 0) && !request.Like.empty()) {
        // This reason stands when read returns nothing; otherwise RatesOf replaces it on failure.
        std::string why = "it cannot be opened or is no camera movie";
        if (const std::optional<RateSource> like = read(request.Like)) {
            found = RatesOf(like->Description, &why);
        }
        if (found) {
            chosen.From = request.Like;
        } else {
            chosen.Notes.push_back("--like " + request.Like + " gives no rates: " + why + ".");
        }
    }
    // Without a frame size of its own the movie cannot be matched. The check also keeps two empty
    // sizes from comparing equal below.
    if (!found && (request.Fps == 0 || request.SoundRate == 0) && walk.Size) {
        const auto self =
            std::find_if(neighbours.begin(), neighbours.end(), [&](const std::string& neighbour) {
                return NamePart(neighbour) == NamePart(moviePath);
            });
        const auto here = self - neighbours.begin();
        const auto count = static_cast<std::ptrdiff_t>(neighbours.size());
        // Goes outwards until both sides are past the ends: with the movie at index 2 of 4, the
        // order is 1, 3, 0. A movie not among its neighbours has no place to start from, so none
        // is read.
        for (std::ptrdiff_t distance = 1; !found && self != neighbours.end() &&
                                          (here - distance >= 0 || here + distance < count);
             ++distance) {
            for (const std::ptrdiff_t at : {here - distance, here + distance}) {
                if (at < 0 || at >= count || IsRepaired(neighbours[at])) {
                    continue;
                }
                const std::optional<RateSource> source = read(neighbours[at]);
                std::string why;
                if (source && source->Size == walk.Size) {
                    found = RatesOf(source->Description, &why);
                }
                if (found) {
                    chosen.From = neighbours[at];
                    chosen.Notes.push_back("the rates are taken from " + NamePart(neighbours[at]) +
                                           " beside it.");
                    break;
                }
            }
        }
    }

    RepairRates rates;
    if (found) {
        rates.Frames = found->Frames;
        rates.SoundRate = found->SoundRate;
    }
    // Each given rate replaces only its own half, so --fps 15 becomes 15 in 1 while the sound rate
    // stays the source's.
    if (request.Fps != 0) {
        rates.Frames = FrameRate{request.Fps, 1};
    }
    if (request.SoundRate != 0) {
        rates.SoundRate = request.SoundRate;
    }
    // Zero marks a rate that neither a source nor the request gave. The notes gathered so far are
    // returned along with the problem.
    if (rates.Frames.TimeScale == 0 || rates.SoundRate == 0) {
        chosen.Problem =
            "no rates for the repair: its own description is lost or damaged, and no healthy "
            "movie of the same frame size lies beside it; give --like GOOD.mov (a movie of the "
            "same camera and mode) or --fps N and --rate HZ.";
        return chosen;
    }
    chosen.Rates = rates;
    return chosen;
}
