#pragma once

#include "engine/DataArea.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CFile;

// Where the repair takes a damaged movie's media data from, and what of the
// bytes in front of it the repaired movie keeps.
struct MediaDataPlace {
    // The payload the repair walks: Count bytes from Offset, behind a header
    // of HeaderSize bytes (0 when none was found in front of it).
    DataArea Area;
    // The repaired movie keeps the movie's bytes [0, Front), whose top-level
    // atoms fill them exactly, and makes its media data header anew behind
    // them; 0 when no such front is left and the repaired movie makes its
    // front anew as the camera lays it out.
    std::uint64_t Front = 0;
    // The V to write at byte 94 of the kept front (the camera's layout),
    // where the front's own V does not lead to the media data's header.
    std::optional<std::uint16_t> NewV;
    // How the media data was found where the layout does not lead to it: a
    // sentence for the user, ending with a full stop.
    std::vector<std::string> Notes;
    // Not empty when the payload runs to the file's end because the atom's
    // size is not written or does not fit the file (a phrase saying which):
    // an old index may lie behind the frames (OldIndexBehind).
    std::string EndUnsure;
    // Where the atom's size says the media data ends, when that lies inside
    // the file though the bytes behind it are no atoms: the end, unless an
    // old index found behind the frames says the size is wrong.
    std::optional<std::uint64_t> ClaimedEnd;
};

enum class MediaDataFound { Found, NoWholeFrame, NotCameraMovie, Stopped };

struct MediaDataSearch {
    MediaDataFound Is = MediaDataFound::NotCameraMovie;
    MediaDataPlace Place; // Found only
};

// Finds the media data of the damaged movie open in movie for its repair.
// Where the camera's layout (ReadCameraMovie) leads to an atom of type
// "mdat", its payload; otherwise the media data is found by what it holds:
// the first whole JPEG frame behind the layout's fixed blocks (byte 250 on),
// with the nearest "mdat" header in front of it when one is found there
// (its sound in front of the frame then kept too), else from the frame
// itself. The payload ends where the atom's size says when that fits the
// file (it ends the file, or the atoms behind it fill the rest exactly);
// otherwise at the file's end (a recording cut off, a size lost or damaged),
// EndUnsure then telling the walk to look for an old index behind its frames,
// and to end there, or else at ClaimedEnd when there is one (the index behind
// it damaged, not the size). The front is kept when its top-level atoms fill
// it up to the header, each with its size written (one of size 0, zeros among
// them, would run over all that follows it in the repaired movie).
//
// NoWholeFrame and NotCameraMovie: the layout leads nowhere and no whole
// frame lies behind it, in a file that begins like the camera's movies or
// not. Stopped: stop was raised while frames were looked for. Reads with
// CFile::ReadAt but for the layout, read from offset 0 (the position is then
// wherever it stopped). Linear in the file's bytes. Throws CFileException
// when a read fails, CMemoryException when memory runs out.
MediaDataSearch FindMediaData(CFile& movie, const std::atomic<bool>* stop);

// The start of the atoms at or behind from that fill the file to its end and
// hold a movie atom ("moov"): an old index left behind the media data, where
// a damaged size hides it. Reads the bytes from from once.
std::optional<std::uint64_t> OldIndexBehind(CFile& movie, std::uint64_t from);

// Whether the file begins as the camera's movies do: a 20-byte "pnot" atom.
bool BeginsLikeCameraMovie(CFile& movie);
