#pragma once

#include "engine/AtomWriter.h"
#include "engine/Mp4MovieBox.h"

#include <cstdint>
#include <vector>

// Writes a track's sample tables, inside its stbl box and after its sample
// description: stts; ctts where compositionOffsets (each sample's, in
// decoding order) is not empty; stss for video where not every sample is a
// sync sample; stsc, stsz, and stco, or co64 when a chunk lies past 4 GiB.
void Mp4SampleTables(AtomWriter& w, const Mp4TrackSamples& samples,
                     const std::vector<std::uint32_t>& compositionOffsets, bool video);

// Writes the sound's roll group (sgpd and sbgp), nothing when it has no
// packets: every packet is a sync sample, but a decoder that starts at one
// needs the packets before it that cover the codec's pre-roll (AAC's one
// packet, Opus's 80 ms).
void Mp4RollGroup(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets);
