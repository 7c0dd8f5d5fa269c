#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CFile;

// The first sample description of a movie's sound track.
struct SoundDescription {
    std::string Format;              // its four characters: "raw " is 8-bit unsigned
    std::uint16_t Version = 0;       // 0 and 1 hold the three fields below as they are
    std::uint16_t Channels = 0;      // 1 for mono
    std::uint16_t BitsPerSample = 0; // 8 for the camera's sound
    std::uint32_t SampleRate = 0;    // samples per second, 16.16 fixed point

    friend bool operator==(const SoundDescription&, const SoundDescription&) = default;
};

// How long a video track's frames last: FrameDuration units of which
// TimeScale make a second (15 and 1 for 15 frames a second).
struct FrameRate {
    std::uint32_t TimeScale = 0;
    std::uint32_t FrameDuration = 0;

    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// What a movie's QuickTime description (its "moov" atom) says of its tracks,
// as far as the front ends use it. A part that is missing or damaged in the
// file is left empty.
struct MovieDescription {
    // The sample count of the first video track ("vide" handler) whose
    // sample size table ("stsz") is readable: one sample per frame.
    std::optional<std::uint32_t> VideoSamples;
    // The first sample description ("stsd") of the first sound track ("soun"
    // handler) that has a readable one.
    std::optional<SoundDescription> Sound;
    // The first video track's with a readable one: the time scale of its
    // media header ("mdhd") and the sample duration of the first entry of its
    // time-to-sample table ("stts"), both above 0.
    std::optional<FrameRate> Frames;

    friend bool operator==(const MovieDescription&, const MovieDescription&) = default;
};

// Reads the description of the movie open in movie, apart from the camera's
// fixed layout and the walk: the top-level "moov" atom wherever it stands,
// then moov/trak/mdia (its "hdlr" tells the track's kind), minf/stbl. Reads
// only with CFile::ReadAt, so the file's position stays where it was, and
// never allocates by a size read from the file: damaged sizes, atoms that
// claim more than their parent or the file holds and too many atoms (more
// than 10 000 are never looked at) end the search where they stand. Throws
// CFileException when a read fails (not at the file's end).
MovieDescription ReadMovieDescription(CFile& movie);
