#pragma once

#include "moviemaker/MovieBuilder.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

// What a correct reader takes out of a camera movie: its frames in order, and
// the piece of sound behind each one.
struct Clip {
    std::vector<Bytes> Frames;      // each a whole JPEG image
    std::vector<Bytes> SoundChunks; // chunk i follows frame i

    // The media payload: frame, sound, frame, sound, and so on.
    Bytes Payload() const;
    // The sound chunks in order, as one raw sound file holds them.
    Bytes Sound() const;
    // The sound of the given passes (counted from 0), in that order.
    Bytes SoundOf(std::initializer_list<std::size_t> passes) const;
};

// count frames of frameFiller filler bytes, each followed by soundSize bytes
// of sound, every frame and piece of sound with bytes of its own, so that a
// piece written to the wrong place shows.
Clip MakeClip(int count, std::size_t frameFiller, std::size_t soundSize);

// The clip as a movie file laid out the way the camera writes it
// (MovieBuilder's defaults around the clip's payload).
Bytes CameraMovie(const Clip& clip);
