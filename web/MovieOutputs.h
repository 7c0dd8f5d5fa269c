#pragma once

#include "engine/BlobPieces.h"
#include "engine/StoredZip.h"
#include "web/WalkRanges.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The files the page offers for a walked movie, under the names korvex-cli
// -w gives them in an empty folder, each as BlobPieces of the movie.
struct MovieOutputs {
    // The sound file: a WAV file when the movie's description gives its rate
    // (ChooseWavRate), else the raw sound, as korvex-cli -w writes it.
    std::string SoundName;
    BlobPieces Sound;
    std::uint32_t SoundCrc = 0; // of the whole file, its WAV header included
    std::uint32_t WavRate = 0;  // 0: raw
    std::string WavProblem;     // WavRate 0 only: why, as ChooseWavRate says it
    // Every picture and the sound file, stored.
    std::string ZipName;
    BlobPieces Zip;
    // The MP4 the page makes of the movie: the ZIP's name with ".mp4", so
    // that movies whose ZIPs get distinct names get distinct MP4s.
    std::string Mp4Name;
};

// A moment as the ZIP dates its entries: in local time, as MS-DOS keeps it.
DosMoment LocalDosMoment(std::time_t moment);

// The name of the number-th picture (from 0) of the movie displayName.
std::string PictureName(const std::string& displayName, std::size_t number);

// The outputs of the walk of the movie displayName; every ZIP entry is dated
// by moment (the movie's own modification time). folder ("DCIM/100OLYMP/",
// empty or ending with "/"): where the movie lay below the folder it was
// taken through; the entries lie in it, as korvex-cli -r -o lays them out, and
// the ZIP is named after its last part ("100OLYMP_P1010001.zip").
MovieOutputs MakeMovieOutputs(const std::string& displayName, const RangeWalk& walk,
                              DosMoment moment, const std::string& folder = {});

// The frame rate the player shows the frames at: the movie's description's,
// else the one that makes the frames last as long as the sound (at the WAV
// rate); 0 when neither is known.
double PlaybackFramesPerSecond(const RangeWalk& walk, std::uint32_t wavRate);

// The same rate exactly, as the MP4 keeps it: the description's; else the
// frames over the sound's length at wavRate, as a fraction in lowest terms
// (both parts held to 32 bits); nothing when neither is known.
std::optional<FrameRate> Mp4FrameRate(const RangeWalk& walk, std::uint32_t wavRate);
