/*
 * Writes the common audio fields, then the Opus settings in a dOps box nested inside the entry.
 */
#include "engine/OpusSampleEntry.h"

#include "engine/Mp4BoxFields.h"

#include <algorithm>

void OpusSampleEntry(AtomWriter& w, const Mp4Sound& sound) {
    const auto opus = w.Begin("Opus");
    AudioEntryStart(w, sound.Channels, 48000);
    const auto dOps = w.Begin("dOps");
    w.U8(0); // version
    w.U8(static_cast<std::uint8_t>(sound.Channels));
    // A plain cast would wrap 65536 to 0.
    w.U16(static_cast<std::uint16_t>(std::min<std::uint32_t>(sound.Priming, 0xFFFF)));
    w.U32(sound.InputSampleRate);
    w.U16(0); // output gain
    w.U8(0);  // channel mapping family 0: mono or stereo
    w.End(dOps);
    w.End(opus);
}
