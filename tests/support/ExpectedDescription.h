#pragma once

#include "moviemaker/MovieBuilder.h"

#include "engine/ReadMovieDescription.h"

// The description that ReadMovieDescription must give for these file bytes,
// worked out from the bytes in memory alone, by the same rules: the first
// top-level "moov"; in it, in order, the "trak" atoms whose mdia/hdlr names
// the track's kind; the first video track's mdia/minf/stbl/stsz sample count,
// the first video track's mdia/mdhd time scale with its mdia/minf/stbl/stts
// first duration (both above 0, stts with an entry) and the first sound
// track's mdia/minf/stbl/stsd first entry. An atom of size
// 0 reaches to the end of what holds it, size 1 has a 64-bit size behind its
// type; a size below its header or beyond its parent ends the run of atoms.
// No limit on the atoms looked at: meant for inputs too small to reach it.
MovieDescription ExpectedDescription(const Bytes& file);
