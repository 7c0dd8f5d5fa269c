#pragma once

#include <span>

// Where an MP4 file's bytes go, in file order, as the writer makes them: the
// file is never held whole, so a front end can stream it to the disk.
class Mp4Sink {
  public:
    virtual ~Mp4Sink() = default;

    // Takes the next bytes of the file. They stay valid only for the call: a
    // sink that keeps them copies them. Whatever it throws leaves the writer
    // through the call that wrote.
    virtual void Write(std::span<const unsigned char> bytes) = 0;
};
