#include "engine/ChooseRepairRates.h"

#include "engine/MovieAtom.h"
#include "engine/WavRate.h"
#include "framework/PathParts.h"

#include <cstdio>
#include <utility>

namespace {

// The rates one description gives, and why each is missing.
struct Offered {
    std::optional<FrameRate> Frames;
    std::optional<std::uint32_t> Sound;
    std::string NoFrames;
    std::string NoSound;
};

Offered RatesOf(const MovieDescription& description) {
    Offered offered;
    offered.Frames = description.Frames;
    if (!offered.Frames) {
        offered.NoFrames = "its description gives no frame rate";
    }
    const WavRate sound = ChooseWavRate(0, description);
    if (sound.Rate == 0) {
        offered.NoSound = sound.Problem;
    } else if (sound.Rate > kMostMovieSoundRate) {
        offered.NoSound = "its sound rate of " + std::to_string(sound.Rate) + " Hz is above " +
                          std::to_string(kMostMovieSoundRate);
    } else {
        offered.Sound = sound.Rate;
    }
    return offered;
}

const char kFpsSource[] = "--fps";
const char kRateSource[] = "--rate";

bool IsRepaired(const std::string& path) {
    return NamePart(path).find("_repaired") != std::string::npos;
}

std::string FpsText(const FrameRate& rate) {
    return FramesPerSecondText(rate) + " fps";
}

std::string HzText(std::uint32_t rate) {
    return std::to_string(rate) + " Hz";
}

// "640 × 480", the sign in UTF-8 as the names in the notes are.
std::string SizeText(const FrameSize& size) {
    return std::to_string(size.Width) + " \xC3\x97 " + std::to_string(size.Height);
}

// How a source's first whole frame compares with the walked movie's: the
// camera's modes differ in frame size, so a source of another size is of
// another mode, and its rates are not this movie's. The one rule for every
// source that is not the movie's own.
enum class SizeMatch { Same, Other, Unknown };

SizeMatch MatchSize(const RateSource& source, const WholeFrameWalk& walk) {
    if (!source.Size || !walk.Size) {
        return SizeMatch::Unknown;
    }
    return *source.Size == *walk.Size ? SizeMatch::Same : SizeMatch::Other;
}

// The two rates as they are being chosen, each with the source it came from
// (empty for the movie's own description).
struct Choice {
    std::optional<FrameRate> Frames;
    std::optional<std::uint32_t> Sound;
    std::string FramesFrom;
    std::string SoundFrom;

    bool Complete() const { return Frames && Sound; }
    // Takes what offered gives and this choice still lacks; true when it took
    // anything.
    bool Take(const Offered& offered, const std::string& from) {
        bool took = false;
        if (!Frames && offered.Frames) {
            Frames = offered.Frames;
            FramesFrom = from;
            took = true;
        }
        if (!Sound && offered.Sound) {
            Sound = offered.Sound;
            SoundFrom = from;
            took = true;
        }
        return took;
    }
};

// "the rates are taken from c.mov beside it.", or each rate's own source;
// empty when each came from the movie's own description or the user's
// --fps and --rate, which need no word.
std::string SourcesNote(const Choice& choice) {
    const auto named = [](const std::string& from) {
        return from == kFpsSource || from == kRateSource ? std::string() : from;
    };
    const std::string frames = named(choice.FramesFrom);
    const std::string sound = named(choice.SoundFrom);
    if (!frames.empty() && frames == sound) {
        return "the rates are taken from " + frames + ".";
    }
    if (!frames.empty() && !sound.empty()) {
        return "the frame rate is taken from " + frames + ", the sound rate from " + sound + ".";
    }
    if (!frames.empty()) {
        return "the frame rate is taken from " + frames + ".";
    }
    if (!sound.empty()) {
        return "the sound rate is taken from " + sound + ".";
    }
    return {};
}

std::string ProblemText(const Choice& choice) {
    if (!choice.Frames && !choice.Sound) {
        return "no rates for the repair: its own description is lost or damaged, and no healthy "
               "movie of the same frame size lies beside it; give --like GOOD.mov (a movie of "
               "the same camera and mode) or --fps N and --rate HZ.";
    }
    const bool frames = !choice.Frames;
    return std::string("no ") + (frames ? "frame" : "sound") +
           " rate for the repair: neither its own description nor a healthy movie of the same "
           "frame size beside it gives one; give " +
           (frames ? "--fps N" : "--rate HZ") + " or --like GOOD.mov.";
}

// The rates the user gave with --fps and --rate, each from its option.
Choice RequestedRates(const RateRequest& request) {
    Choice choice;
    if (request.Fps != 0) {
        choice.Frames = FrameRate{request.Fps, 1};
        choice.FramesFrom = kFpsSource;
    }
    if (request.SoundRate != 0) {
        choice.Sound = request.SoundRate;
        choice.SoundFrom = kRateSource;
    }
    return choice;
}

// Takes what the --like movie offers and choice lacks; notes each rate it was
// asked for and could not give, and why. A movie whose frames are of another
// size gives nothing: *refusal says so.
void TakeLike(Choice& choice, const WholeFrameWalk& walk, const std::string& like,
              const SourceReader& read, std::vector<std::string>& notes, std::string* refusal) {
    const std::string from = "--like " + like;
    const bool neededFrames = !choice.Frames;
    const bool neededSound = !choice.Sound;
    const std::optional<RateSource> source = read(like);
    if (source && MatchSize(*source, walk) == SizeMatch::Other) {
        *refusal = "the frames of " + from + " are " + SizeText(*source->Size) + ", this movie's " +
                   SizeText(*walk.Size) + ": its rates are not this movie's; nothing was written.";
        return;
    }
    const Offered offered = source ? RatesOf(source->Description) : Offered{};
    choice.Take(offered, from);
    const bool noFrames = neededFrames && !choice.Frames;
    const bool noSound = neededSound && !choice.Sound;
    if (!source) {
        notes.push_back(from + " gives no rates: it cannot be opened or is no camera movie.");
    } else if (noFrames && noSound) {
        notes.push_back(from + " gives no rates: " + offered.NoFrames + "; " + offered.NoSound +
                        ".");
    } else if (noFrames) {
        notes.push_back(from + " gives no frame rate: " + offered.NoFrames + ".");
    } else if (noSound) {
        notes.push_back(from + " gives no sound rate: " + offered.NoSound + ".");
    }
}

// Takes what the movie's own description offers and choice lacks, unless it
// lists fewer frames than the walk found; notes that, and each rate already
// chosen that differs from the description's.
void TakeOwn(Choice& choice, const WholeFrameWalk& walk, std::vector<std::string>& notes) {
    Offered own = RatesOf(walk.Description);
    const std::uint64_t found = walk.Frames.size();
    if (walk.Description.VideoSamples && *walk.Description.VideoSamples < found) {
        notes.push_back(
            "its own description lists " + std::to_string(*walk.Description.VideoSamples) +
            " frames, fewer than the " + std::to_string(found) + " found; its rates are not used.");
        own = Offered{};
    }
    if (own.Frames && choice.Frames && *own.Frames != *choice.Frames) {
        notes.push_back(choice.FramesFrom + " gives " + FpsText(*choice.Frames) +
                        " where its own description gives " + FpsText(*own.Frames) + "; " +
                        FpsText(*choice.Frames) + " is used.");
    }
    if (own.Sound && choice.Sound && *own.Sound != *choice.Sound) {
        notes.push_back(choice.SoundFrom + " gives " + HzText(*choice.Sound) +
                        " where its own description gives " + HzText(*own.Sound) + "; " +
                        HzText(*choice.Sound) + " is used.");
    }
    choice.Take(own, "");
}

// Takes what choice lacks from the neighbours, nearest first, whose first
// whole frame has the walked movie's size; none when that size is unknown.
void TakeNeighbours(Choice& choice, const WholeFrameWalk& walk,
                    const std::vector<std::string>& neighbours, const SourceReader& read) {
    for (const std::string& neighbour : neighbours) {
        if (choice.Complete() || !walk.Size) {
            return;
        }
        if (IsRepaired(neighbour)) {
            continue;
        }
        const std::optional<RateSource> source = read(neighbour);
        if (source && MatchSize(*source, walk) == SizeMatch::Same) {
            choice.Take(RatesOf(source->Description), NamePart(neighbour) + " beside it");
        }
    }
}

} // namespace

std::string FramesPerSecondText(const FrameRate& rate) {
    if (rate.FrameDuration != 0 && rate.TimeScale % rate.FrameDuration == 0) {
        return std::to_string(rate.TimeScale / rate.FrameDuration);
    }
    char text[32];
    std::snprintf(
        text, sizeof text, "%.3f",
        rate.FrameDuration == 0 ? 0.0 : static_cast<double>(rate.TimeScale) / rate.FrameDuration);
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

ChosenRates ChooseRepairRates(const WholeFrameWalk& walk, const RateRequest& request,
                              const std::vector<std::string>& neighbours,
                              const SourceReader& read) {
    ChosenRates chosen;
    Choice choice = RequestedRates(request);
    if (!choice.Complete() && !request.Like.empty()) {
        TakeLike(choice, walk, request.Like, read, chosen.Notes, &chosen.Refusal);
        if (!chosen.Refusal.empty()) {
            return chosen;
        }
    }
    // The movie's own description: a source of its own, and what the user's
    // word is held against.
    TakeOwn(choice, walk, chosen.Notes);
    TakeNeighbours(choice, walk, neighbours, read);

    if (!choice.Complete()) {
        chosen.Problem = ProblemText(choice);
        return chosen;
    }
    if (std::string note = SourcesNote(choice); !note.empty()) {
        chosen.Notes.push_back(std::move(note));
    }
    chosen.Rates = RepairRates{*choice.Frames, *choice.Sound};
    return chosen;
}
