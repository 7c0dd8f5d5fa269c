#pragma once

#include <cstddef>

// The floor: what taking a movie apart costs at the least. Its walk is the
// plainest forward scan that is right for well-formed movies (each frame one
// JPEG image from FF D8 FF to the first FF D9 after it, the sound between the
// frames); it gives the same pictures and sound as korvex-cli on those, and
// nothing is promised for any other movie.

// Where the floor's pictures and sound go. One implementation per system,
// each doing the least the system allows.
class FloorOutput {
  public:
    virtual ~FloorOutput() = default;
    // Writes frame number `index` (0, 1, ...) into a file of its own.
    virtual void Picture(std::size_t index, const unsigned char* bytes, std::size_t count) = 0;
    // Appends the sound behind a frame to the movie's one sound file; never
    // called with no bytes.
    virtual void Sound(const unsigned char* bytes, std::size_t count) = 0;
};

// The media payload of a movie file mapped at `file`, by the camera's fixed
// layout; false when the file is too short for the layout it announces.
bool FloorPayload(const unsigned char* file, std::size_t size, std::size_t& start,
                  std::size_t& count);

// Hands every frame of the payload and the sound behind it to `output`, in
// order; returns the number of frames.
std::size_t WalkFloor(const unsigned char* payload, std::size_t count, FloorOutput& output);
