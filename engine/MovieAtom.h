#pragma once

#include <cstdint>
#include <vector>

// A run of media bytes in the movie file: where it starts and how long it is.
struct MediaPiece {
    std::uint64_t Offset = 0; // from the start of the file
    std::uint64_t Size = 0;

    friend bool operator==(const MediaPiece&, const MediaPiece&) = default;
};

// What a camera movie's description tells players: JPEG frames, each one
// video sample, and 8-bit unsigned mono sound in chunks.
struct MovieTracks {
    std::uint16_t Width = 0; // pixels
    std::uint16_t Height = 0;
    // Each frame lasts FrameDuration units of which FrameTimeScale make a
    // second: 15 and 1 for 15 frames a second.
    std::uint32_t FrameTimeScale = 0;
    std::uint32_t FrameDuration = 0;
    std::uint32_t SoundRate = 0; // samples a second, 1 to 65535
    std::vector<MediaPiece> Frames;
    std::vector<MediaPiece> SoundChunks; // one byte a sample
};

// The highest sound rate a movie atom can hold: its sound description keeps
// the rate as 16.16 fixed point.
inline constexpr std::uint32_t kMostMovieSoundRate = 65535;

// The movie atom ("moov") that describes the tracks: a movie header, a
// "jpeg" video track and a "raw " sound track, each with its sample tables
// (stsd, stts, stsc, stsz, and stco, or co64 when a piece starts past 4 GiB)
// pointing at the pieces where they lie. A track without pieces is left out.
// Durations are worked out from the pieces and the rates; fields that do not
// fit their 32 bits are held at their highest value. A plain function of its
// argument: the caller places the bytes in the file behind the media data.
std::vector<unsigned char> MovieAtom(const MovieTracks& tracks);
