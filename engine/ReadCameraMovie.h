#pragma once

#include "engine/DataArea.h"

#include <optional>

class CFile;

// Loads the media payload of a camera movie by the camera's fixed layout: a
// 20-byte "pnot" atom first, V (16 bits) at offset 94, the media data atom's
// size A (32 bits) at V + 102 and its payload from V + 110.
//
// movie is open for reading at offset 0. Returns nothing, leaving the file
// open, when the file does not begin like the camera's movies or is too short
// to reach the media header; otherwise closes it and returns the payload, cut
// to the bytes the file holds. Throws CFileException for a failing read, seek
// or close, and CMemoryException when the payload cannot be allocated.
std::optional<DataArea> ReadCameraMovie(CFile& movie);
