/*
 * Checks how ChooseWavRate settles on a whole-number sample rate, or on a message saying why there
 * is none. Both tests start from one usable description, the camera's, and vary it: the first
 * expects a rate and an empty Problem, the second a Rate of 0 and an exact message. A given rate
 * of 0 stands for none given, so only then does the description decide.
 */
#include "engine/WavRate.h"

#include <gtest/gtest.h>

namespace {

// The camera's sound: 8-bit unsigned mono at rate (16.16 fixed point).
SoundDescription CameraSound(std::uint32_t fixedRate = 8000u << 16) {
    // Filled by position: format, version, channels, bits per sample, rate. The format is four
    // characters, so the space after "raw" counts.
    return {"raw ", 0, 1, 8, fixedRate};
}

// Sets Sound alone; the {} in the tables below is a description without it.
MovieDescription With(SoundDescription sound) {
    MovieDescription description;
    description.Sound = std::move(sound);
    return description;
}

TEST(WavRate, TakesTheGivenRateElseTheMoviesOwnWhenItIsTheCamerasSound) {
    SoundDescription stereo = CameraSound();
    // Refused when no rate is given, as the next test shows, yet harmless beside a given one.
    stereo.Channels = 2;
    SoundDescription versionOne = CameraSound(11025u << 16);
    versionOne.Version = 1;
    const struct {
        const char* name;
        std::uint32_t given;
        MovieDescription description;
        // In whole Hz, while the description holds 16.16: 0x56EE8BA3 is 22254 and 0x8BA3/0x10000,
        // and a fraction from 0x8000 up would carry into the next whole number.
        std::uint32_t rate;
    } cases[] = {
        {"the description's", 0, With(CameraSound()), 8000},
        {"version 1 holds the same fields", 0, With(versionOne), 11025},
        {"16.16 rounded to whole samples", 0, With(CameraSound(0x56EE8BA3)), 22255}, // 22254.54
        {"a fraction below one half goes down", 0, With(CameraSound((8000u << 16) | 0x7FFF)), 8000},
        {"the given one over the description's", 22050, With(CameraSound()), 22050},
        {"the given one over a description of no use", 8000, With(stereo), 8000},
        {"the given one without a description", 1, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavRate wav = ChooseWavRate(c.given, c.description);
        EXPECT_EQ(wav.Rate, c.rate);
        EXPECT_EQ(wav.Problem, "");
    }
}

TEST(WavRate, NamesWhyTheDescriptionGivesNoRate) {
    // Each call changes a fresh camera sound, so a case differs from a usable description in one
    // field and its message can have no other cause.
    const auto changed = [](auto change) {
        SoundDescription sound = CameraSound();
        change(sound);
        return With(sound);
    };
    const struct {
        const char* name;
        MovieDescription description;
        // Compared whole, with unprintable format bytes shown as \x and two hex digits. A rate of
        // 0x7FFF is not zero as stored but rounds to 0 Hz, so it shares the message of rate 0.
        std::string problem;
    } cases[] = {
        {"none", {}, "the movie has no readable sound description"},
        {"signed samples", changed([](SoundDescription& s) { s.Format = "twos"; }),
         "the movie's sound is of format 'twos', not 8-bit unsigned 'raw '"},
        {"a damaged format",
         changed([](SoundDescription& s) { s.Format = std::string("r\0\xFFw", 4); }),
         "the movie's sound is of format 'r\\x00\\xffw', not 8-bit unsigned 'raw '"},
        {"stereo", changed([](SoundDescription& s) { s.Channels = 2; }),
         "the movie's sound has 2 channels, not 1"},
        {"no channel", changed([](SoundDescription& s) { s.Channels = 0; }),
         "the movie's sound has 0 channels, not 1"},
        {"16 bits", changed([](SoundDescription& s) { s.BitsPerSample = 16; }),
         "the movie's sound has 16 bits a sample, not 8"},
        {"version 2, its rate elsewhere", changed([](SoundDescription& s) { s.Version = 2; }),
         "the movie's sound description is of version 2, which is not read"},
        {"rate 0", changed([](SoundDescription& s) { s.SampleRate = 0; }),
         "the movie's sound description gives a rate of 0 Hz"},
        {"below half a sample a second",
         changed([](SoundDescription& s) { s.SampleRate = 0x7FFF; }),
         "the movie's sound description gives a rate of 0 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavRate wav = ChooseWavRate(0, c.description);
        EXPECT_EQ(wav.Rate, 0u);
        EXPECT_EQ(wav.Problem, c.problem);
    }
}

} // namespace
