/*
 * Shared arithmetic and field writers for MP4 boxes; the writers append in call order to the
 * caller's AtomWriter, and the caller opens and ends the box around them.
 */
#include "engine/Mp4BoxFields.h"

#include "engine/BigEndianValue.h"

#include <algorithm>

std::uint32_t Held32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min(value, kMost32));
}

std::uint64_t Rescaled(std::uint64_t value, std::uint32_t from, std::uint32_t to) {
    if (from == 0) {
        return 0;
    }
    // Splitting off whole seconds keeps rest below from, so rest * to fits in 64 bits. Adding from
    // / 2 rounds halves up: 7 from 4 to 2 gives 2 + (6 + 2) / 4 = 4.
    const std::uint64_t whole = value / from;
    const std::uint64_t rest = value % from;
    return whole * to + (rest * to + from / 2) / from;
}

std::uint64_t Sum(const std::vector<std::uint32_t>& values) {
    std::uint64_t sum = 0;
    for (const std::uint32_t value : values) {
        sum += value;
    }
    return sum;
}

void FullHeader(AtomWriter& w, std::uint8_t version, std::uint32_t flags) {
    // flags is not masked: a bit above the low 24 would alter the version.
    w.U32(std::uint32_t{version} << 24 | flags);
}

void SampleEntryStart(AtomWriter& w) {
    w.Zeros(6); // reserved
    w.U16(1);   // data reference index
}

void AudioEntryStart(AtomWriter& w, std::uint16_t channels, std::uint32_t rate) {
    SampleEntryStart(w);
    w.Zeros(8); // reserved
    w.U16(channels);
    w.U16(16); // sample size
    w.U16(0);  // pre-defined
    w.U16(0);  // reserved
    // 16.16 fixed; a rate beyond it is told by the codec's own configuration.
    w.U32(rate <= 0xFFFF ? rate << 16 : 0);
}
