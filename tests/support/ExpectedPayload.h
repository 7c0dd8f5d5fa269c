#pragma once

#include "moviemaker/MovieBuilder.h"

#include <optional>

// The payload that the camera's fixed layout gives for these file bytes,
// worked out from the bytes alone: nothing when the file must be refused (not
// a "pnot" atom of 20 bytes first, V below 155, A from 2 to 7, or too short
// to reach the media header), otherwise the A - 8 bytes behind the media
// header, cut to what the file holds. A = 0 reaches to the end of the file;
// A = 1 has a 64-bit size behind the type and its payload 8 bytes later.
std::optional<Bytes> ExpectedPayload(const Bytes& file);
