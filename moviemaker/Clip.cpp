/*
 * Makes clips of known bytes and joins them into the runs a reader's output can be compared with.
 * Frames and SoundChunks are paired by index, and CameraMovie wraps the interleaved payload in a
 * MovieBuilder.
 */
#include "moviemaker/Clip.h"

// Frames sets the count and SoundChunks is indexed without a check, so there must be a chunk for
// each frame.
Bytes Clip::Payload() const {
    Bytes payload;
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        payload.insert(payload.end(), Frames[i].begin(), Frames[i].end());
        payload.insert(payload.end(), SoundChunks[i].begin(), SoundChunks[i].end());
    }
    return payload;
}

Bytes Clip::Sound() const {
    Bytes sound;
    for (const Bytes& chunk : SoundChunks) {
        sound.insert(sound.end(), chunk.begin(), chunk.end());
    }
    return sound;
}

// A pass may be repeated or out of order, but each must be below the number of chunks.
Bytes Clip::SoundOf(std::initializer_list<std::size_t> passes) const {
    Bytes sound;
    for (const std::size_t pass : passes) {
        sound.insert(sound.end(), SoundChunks[pass].begin(), SoundChunks[pass].end());
    }
    return sound;
}

// The third frame, i = 2, is filled with 3 and its sound with 0x82.
Clip MakeClip(int count, std::size_t frameFiller, std::size_t soundSize) {
    Clip clip;
    for (int i = 0; i < count; ++i) {
        clip.Frames.push_back(Frame(frameFiller, static_cast<unsigned char>(i + 1)));
        clip.SoundChunks.push_back(Sound(soundSize, static_cast<unsigned char>(0x80 + i)));
    }
    return clip;
}

Bytes CameraMovie(const Clip& clip) {
    MovieBuilder movie;
    movie.payload = clip.Payload();
    return movie.Build();
}
