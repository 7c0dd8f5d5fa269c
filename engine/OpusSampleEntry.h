#pragma once

#include "engine/AtomWriter.h"
#include "engine/Mp4MovieBox.h"

// Writes the Opus sound's sample entry: an Opus box at 48 kHz, holding a
// dOps box of its channels (mapping family 0), its pre-skip (the priming,
// held to 16 bits) and its rate before coding.
void OpusSampleEntry(AtomWriter& w, const Mp4Sound& sound);
