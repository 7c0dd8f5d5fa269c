/*
 * Builds the list of named movie layouts afresh on each call and returns it by value. A local
 * helper appends an entry with untouched options and hands back a reference to them; the code then
 * overwrites just the fields that layout is about, so whatever it leaves alone keeps the defaults
 * of TestMovieOptions.
 */
#include "TestMovieLayouts.h"

std::vector<TestMovieLayout> TestMovieLayouts() {
    std::vector<TestMovieLayout> layouts;
    // The reference is good only until the next add, which may move the vector's elements; so each
    // is used in one statement or kept inside its own block.
    const auto add = [&](const char* name) -> TestMovieOptions& {
        return layouts.emplace_back(TestMovieLayout{name, {}}).options;
    };
    // Sets nothing, so this name is true only while the default frame count is three.
    add("three frames");
    add("one frame").Frames = 1;
    {
        TestMovieOptions& o = add("one frame, 11025 Hz at 10 frames a second");
        o.Frames = 1;
        o.SoundRate = 11025;
        o.FramesPerSecond = 10;
    }
    add("camera defaults, five frames").Frames = 5;
    add("movie atom first").MovieAtomFirst = true;
    {
        TestMovieOptions& o = add("movie atom first, 22050 Hz");
        o.Frames = 5;
        o.SoundRate = 22050;
        o.MovieAtomFirst = true;
    }
    {
        TestMovieOptions& o = add("movie atom first, markers behind the media data");
        o.Frames = 4;
        o.MovieAtomFirst = true;
        o.BytesAfterMedia = 64;
    }
    {
        // 11025 Hz at 30 frames a second: sound chunks of 367 and 368 samples.
        TestMovieOptions& o = add("320x240 pictures with detail, uneven sound chunks");
        o.Frames = 12;
        o.Picture = {320, 240, 85, 8};
        o.FramesPerSecond = 30;
        o.SoundRate = 11025;
        o.V = 1000;
    }
    {
        // 3 frames at 10 a second: 3307 samples, an odd count that RIFF pads.
        TestMovieOptions& o = add("22050 Hz at 10 frames a second, an odd number of samples");
        o.Frames = 3;
        o.FramesPerSecond = 10;
        o.SoundRate = 22050;
    }
    {
        TestMovieOptions& o = add("V = 4660 and atoms full of markers behind the media data");
        o.V = 4660;
        o.BytesAfterMedia = 100;
    }
    {
        TestMovieOptions& o = add("movie atom first, V = 65535, markers behind");
        o.MovieAtomFirst = true;
        o.V = 65535;
        o.BytesAfterMedia = 9;
    }
    return layouts;
}
