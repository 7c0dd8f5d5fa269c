#pragma once

#include "engine/BlobPieces.h"
#include "engine/StoredZip.h"
#include "web/WalkRanges.h"

#include <cstdint>
#include <string>
#include <vector>

// One movie of a folder's take, walked, as the page hands it back for the
// take's ZIP: what its "movie" and "done" messages told.
struct TakeZipMovie {
    std::string Path;   // as listed: "DCIM/100OLYMP/P1010001.MOV"
    std::string Folder; // where its outputs go below the take's top: "100OLYMP/", or empty
    std::vector<PagePicture> Pictures;
    std::string SoundName; // the sound file its card offers: "P1010001.wav" (or ".raw")
    BlobPieces Sound;      // that file, of this movie's slices (movie 0) and made bytes
    std::uint32_t SoundCrc = 0;
    DosMoment Moment;        // its entries' date
    std::string CardZipName; // its own card's ZIP, "100OLYMP_P1010001.zip"
};

struct TakeZip {
    std::string Name; // "DCIM.zip"
    // Movie number k is the k-th of the movies given.
    BlobPieces Zip;
};

// One ZIP of every movie of a take, laid out as korvex-cli -r -w -o DIR
// lays out an empty DIR: movies in the order given (korvex-cli's), each one's
// pictures then its sound file in its Folder, under the first free names
// there as korvex-cli's namers find them (a movie whose names an earlier one
// took goes on past them; names equal but for case count as taken, so that
// the archive unpacks on any system). Named after folderName, the folder
// chosen, and apart from every card's ZIP: "DCIM.zip", else "DCIM_1.zip"...
TakeZip MakeTakeZip(const std::string& folderName, const std::vector<TakeZipMovie>& movies);
