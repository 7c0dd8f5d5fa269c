#pragma once

#include "engine/DataArea.h"

#include <optional>

class CFile;

// Finds the media payload of a camera movie by the camera's fixed layout: a
// 20-byte "pnot" atom first, V (16 bits) at offset 94, the media data atom's
// size A (32 bits) at V + 102 and its payload from V + 110.
//
// movie is open for reading at offset 0; it stays open whatever the result,
// and its owner closes it. Reads only the layout in front of the payload and
// loads nothing. A size A of 0 means, by the QuickTime rule, that the atom
// runs to the end of the file (a recording cut off before its size was
// written); A of 1 that a 64-bit size follows the type, the payload then
// starting 8 bytes later; sizes 2 to 7 are refused. Returns nothing when the
// file does not begin like the camera's movies or is too short to reach the
// media header; otherwise where the payload lies, its Count cut to the bytes
// the file holds. Throws CFileException for a failing read or seek.
std::optional<DataArea> ReadCameraMovie(CFile& movie);
