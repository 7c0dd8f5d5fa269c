#pragma once

#include "engine/AtomWriter.h"
#include "engine/Mp4MovieBox.h"

// Writes the video's sample entry: an avc1 box of its size, holding the
// encoder's configuration as its avcC box.
void AvcSampleEntry(AtomWriter& w, const Mp4Video& video);
