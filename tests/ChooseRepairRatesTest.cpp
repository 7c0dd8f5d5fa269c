/*
 * Tests how ChooseRepairRates settles on a frame rate and a sound rate, without any movie on disk:
 * the walk is filled in by hand, and the reader passed in looks paths up in a map. Each row gives
 * an own description, the user's request and a list of neighbours, and the result is compared as
 * rates, notes, problem and refusal. The paths the reader was asked for are recorded too, to show
 * when no source may be read. A second, small test covers the text form of frame rates.
 */
#include "engine/ChooseRepairRates.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A description that gives a frame rate, a sound rate, both or neither.
MovieDescription Description(std::optional<FrameRate> frames, std::uint32_t soundRate,
                             std::optional<std::uint32_t> samples = std::nullopt) {
    // A sound rate of 0 leaves Sound unset, which stands for a description without a sound rate;
    // frames and samples are passed on as they are, absent or not.
    MovieDescription description;
    description.Frames = frames;
    description.VideoSamples = samples;
    if (soundRate != 0) {
        // The rate is stored as 16.16 fixed point, so 8000 becomes 524288000. 65535 is the highest
        // whole rate that fits the 32 bits; 65536 would be shifted out and leave 0.
        description.Sound = SoundDescription{"raw ", 0, 1, 8, soundRate << 16};
    }
    return description;
}

// The frame size every walk below reports, and so the one a source has to match.
const FrameSize kSize{640, 480};
// Marks a movie shot in another mode: as a neighbour it is skipped, as the --like movie it makes
// the repair refuse.
const FrameSize kOtherSize{320, 240};

// What the reader finds under a path. Size defaults to the walk's own, so an entry has to name
// another size, or std::nullopt for an unknown one, to differ in it.
struct Source {
    MovieDescription Description;
    std::optional<FrameSize> Size = kSize;
};

} // namespace

// Each rate comes from the first source that has it: --fps and --rate, the
// --like movie, the movie's own description, then the neighbours nearest
// first; standard error hears of every source but the movie's own and the
// user's flags, and of a user's word that differs from the own description.
TEST(ChooseRepairRates, TakesEachRateFromTheFirstSourceThatHasIt) {
    // Lists 4 samples where the walk finds 3 frames: more than found is no reason to drop a
    // description, only fewer is.
    const MovieDescription whole = Description(FrameRate{15, 1}, 8000, 4);
    const MovieDescription framesOnly = Description(FrameRate{30000, 1001}, 0);
    const MovieDescription soundOnly = Description(std::nullopt, 11025);
    // Gives neither rate, as when the movie's index is gone.
    const MovieDescription lost;
    // The rates differ between most entries so that a result shows which source it came from.
    // c_repaired.mov has both rates and the right size, so only its name can rule it out; its 5
    // fps must not turn up. gone.mov is left out on purpose and stands for a movie that cannot be
    // read.
    const std::map<std::string, Source> files = {
        {"good.mov", {Description(FrameRate{10, 1}, 22050)}},
        {"half.mov", {soundOnly}},
        {"a.mov", {Description(FrameRate{600, 40}, 16000)}},
        {"b.mov", {Description(FrameRate{25, 1}, 8000), kOtherSize}},
        {"c.mov", {framesOnly}},
        {"d.mov", {Description(FrameRate{12, 1}, 44100)}},
        {"c_repaired.mov", {Description(FrameRate{5, 1}, 5000)}},
        {"fast.mov", {Description(std::nullopt, 65535)}},
        {"other.mov", {Description(FrameRate{25, 1}, 8000), kOtherSize}},
        {"unsized.mov", {Description(FrameRate{10, 1}, 22050), std::nullopt}},
    };
    // Without rates, either problem or refusal says why; with rates, both are empty. The two rates
    // are looked for separately: in the second row the own description gives 30000/1001, b.mov is
    // passed over for its 320 by 240 frames although it has a sound rate, and d.mov supplies
    // 44100. Rates of 600/40 are expected back unreduced. A note names a neighbour or the --like
    // movie as the source, while --fps and --rate are mentioned only where they contradict the own
    // description.
    const struct {
        const char* name;
        MovieDescription own;
        RateRequest request;
        std::vector<std::string> neighbours;
        std::optional<RepairRates> rates;
        std::vector<std::string> notes;
        std::string problem;
        std::string refusal = {};
    } cases[] = {
        {"the own description whole", whole, {}, {"d.mov"}, RepairRates{{15, 1}, 8000}, {}, ""},
        {"the own description half, a neighbour completes it",
         framesOnly,
         {},
         {"b.mov", "d.mov"},
         RepairRates{{30000, 1001}, 44100},
         {"the sound rate is taken from d.mov beside it."},
         ""},
        // The highest rate a sound description holds is a rate like any.
        {"a neighbour's sound at 65535 Hz",
         framesOnly,
         {},
         {"fast.mov"},
         RepairRates{{30000, 1001}, 65535},
         {"the sound rate is taken from fast.mov beside it."},
         ""},
        {"--fps completes half an own description",
         soundOnly,
         {.Fps = 12, .SoundRate = 0, .Like = ""},
         {},
         RepairRates{{12, 1}, 11025},
         {},
         ""},
        {"an own description that lists fewer frames than found serves not",
         Description(FrameRate{15, 1}, 8000, 2),
         {},
         {"d.mov"},
         RepairRates{{12, 1}, 44100},
         {"its own description lists 2 frames, fewer than the 3 found; its rates are not used.",
          "the rates are taken from d.mov beside it."},
         ""},
        {"--like whole before the own description",
         whole,
         {.Fps = 0, .SoundRate = 0, .Like = "good.mov"},
         {},
         RepairRates{{10, 1}, 22050},
         {"--like good.mov gives 10 fps where its own description gives 15 fps; 10 fps is used.",
          "--like good.mov gives 22050 Hz where its own description gives 8000 Hz; 22050 Hz is "
          "used.",
          "the rates are taken from --like good.mov."},
         ""},
        {"--like half, the neighbour the rest",
         lost,
         {.Fps = 0, .SoundRate = 0, .Like = "half.mov"},
         {"a.mov"},
         RepairRates{{600, 40}, 11025},
         {"--like half.mov gives no frame rate: its description gives no frame rate.",
          "the frame rate is taken from a.mov beside it, the sound rate from --like half.mov."},
         ""},
        {"--like that cannot be read",
         lost,
         {.Fps = 0, .SoundRate = 0, .Like = "gone.mov"},
         {"a.mov"},
         RepairRates{{600, 40}, 16000},
         {"--like gone.mov gives no rates: it cannot be opened or is no camera movie.",
          "the rates are taken from a.mov beside it."},
         ""},
        // Named by the user, a movie of another mode is no source to pass
        // over: the repair is refused, though a neighbour would serve.
        {"--like of another frame size",
         lost,
         {.Fps = 0, .SoundRate = 0, .Like = "other.mov"},
         {"a.mov"},
         std::nullopt,
         {},
         "",
         "the frames of --like other.mov are 320 \xC3\x97 240, this movie's 640 \xC3\x97 480: its "
         "rates are not this movie's; nothing was written."},
        {"--like whose frame size is unknown serves",
         lost,
         {.Fps = 0, .SoundRate = 0, .Like = "unsized.mov"},
         {},
         RepairRates{{10, 1}, 22050},
         {"the rates are taken from --like unsized.mov."},
         ""},
        {"neighbours: another frame size and a repaired movie are passed over",
         lost,
         {},
         {"b.mov", "c_repaired.mov", "c.mov", "a.mov"},
         RepairRates{{30000, 1001}, 16000},
         {"the frame rate is taken from c.mov beside it, the sound rate from a.mov beside it."},
         ""},
        {"--fps and --rate together, over an intact own description",
         whole,
         {.Fps = 25, .SoundRate = 8000, .Like = ""},
         {"d.mov"},
         RepairRates{{25, 1}, 8000},
         {"--fps gives 25 fps where its own description gives 15 fps; 25 fps is used."},
         ""},
        {"--rate alone over a lost description",
         lost,
         {.Fps = 0, .SoundRate = 8000, .Like = ""},
         {},
         std::nullopt,
         {},
         "no frame rate for the repair: neither its own description nor a healthy movie of the "
         "same frame size beside it gives one; give --fps N or --like GOOD.mov."},
        {"nothing at all",
         lost,
         {},
         {"b.mov"},
         std::nullopt,
         {},
         "no rates for the repair: its own description is lost or damaged, and no healthy movie "
         "of the same frame size lies beside it; give --like GOOD.mov (a movie of the same "
         "camera and mode) or --fps N and --rate HZ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WholeFrameWalk walk;
        // Three frames are what an own description is measured against: one that lists 2 samples
        // misses a frame and loses both its rates, even though they are readable.
        walk.Frames = {{0, 10}, {20, 30}, {40, 50}};
        walk.Size = kSize;
        walk.Description = c.own;
        std::vector<std::string> read;
        // Notes the path before looking it up, so that a movie that cannot be read counts as asked
        // for too. An unknown path gives std::nullopt, the answer for a file that does not open or
        // is no camera movie.
        const auto reader = [&](const std::string& path) -> std::optional<RateSource> {
            read.push_back(path);
            const auto file = files.find(path);
            if (file == files.end()) {
                return std::nullopt;
            }
            return RateSource{file->second.Description, file->second.Size};
        };

        const ChosenRates chosen = ChooseRepairRates(walk, c.request, c.neighbours, reader);

        EXPECT_EQ(chosen.Rates, c.rates);
        EXPECT_EQ(chosen.Notes, c.notes);
        EXPECT_EQ(chosen.Problem, c.problem);
        EXPECT_EQ(chosen.Refusal, c.refusal);
        // With both rates from the user no other movie can add anything, so none may be opened,
        // not even a neighbour that is listed. The own description is still compared: 25 fps
        // against its 15 gives a note, 8000 Hz against its 8000 gives none.
        if (c.request.Fps != 0 && c.request.SoundRate != 0) {
            EXPECT_TRUE(read.empty()) << "a source was read though the user gave both rates";
        }
    }
}

// A whole rate is written without decimals even when its fraction is not reduced, 600/40 as 15.
// Others are rounded to at most two decimals without trailing zeros: 30000/1001 is 29.97002… and
// becomes 29.97, 25/2 becomes 12.5.
TEST(ChooseRepairRates, WritesFrameRatesAsPeopleDo) {
    const struct {
        FrameRate rate;
        const char* text;
    } cases[] = {{{15, 1}, "15"}, {{600, 40}, "15"}, {{30000, 1001}, "29.97"}, {{25, 2}, "12.5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FramesPerSecondText(c.rate), c.text);
    }
}
