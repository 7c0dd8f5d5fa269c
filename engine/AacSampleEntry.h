#pragma once

#include "engine/AtomWriter.h"
#include "engine/Mp4MovieBox.h"

#include <cstdint>

// Writes the AAC sound's sample entry: an mp4a box holding an esds box whose
// descriptors name the stream trackId, tell its AudioSpecificConfig, its
// largest packet and its highest (over any second of packets) and average
// bit rates.
void AacSampleEntry(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets,
                    std::uint32_t trackId);
