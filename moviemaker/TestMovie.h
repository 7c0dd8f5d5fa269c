#pragma once

#include "moviemaker/Clip.h"
#include "moviemaker/TestJpeg.h"

#include <cstdint>
#include <optional>
#include <vector>

// How to lay out a camera-style movie that is also a real QuickTime file.
struct TestMovieOptions {
    int Frames = 3;
    TestJpegOptions Picture;
    int FramesPerSecond = 15;
    int SoundRate = 8000; // Hz; the sound is 8-bit unsigned mono, 1 to 65535
    // The value at offset 94 that puts the media data header at V + 102. When
    // absent, the smallest that fits: 155, or more when the movie atom must
    // fit in front of the media data.
    std::optional<std::uint16_t> V;
    bool MovieAtomFirst = false; // moov before the media data instead of after
    // Size of a "free" atom right behind the media data atom: 0 for none, else
    // at least 8. Its payload is full of JPEG markers, so a reader that reads
    // past the media data finds frames that are not there.
    std::uint32_t BytesAfterMedia = 0;
    // The first sound chunk holds FF D8 FF in its middle, as 8-bit sound can:
    // a walk by the markers then finds a frame more than the movie lists.
    bool FrameStartInSound = false;
};

// A built movie (File) and, as a Clip, what a correct reader takes out of it.
struct TestMovie : Clip {
    Bytes File;
    std::uint16_t V = 0;
};

// Lays out the 20-byte "pnot" atom first, the media data atom at V + 102 with
// the frames and sound chunks in turn (frame, sound, frame, sound …), and a
// "moov" atom with a "jpeg" video track and a "raw " sound track whose sample
// tables point at exactly those frames and chunks. Throws
// std::invalid_argument when the options cannot be laid out (a V too small
// for the movie atom, a frame rate above the sound rate, …).
TestMovie BuildTestMovie(const TestMovieOptions& options);
