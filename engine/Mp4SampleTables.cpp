/*
 * Turns the sizes, durations and places collected for a track's samples into the boxes a player
 * uses to time, find and seek to them. Mp4SampleTables calls the helpers in turn; each writes at
 * most one box to the shared AtomWriter and closes it before the next begins. Timing, offset and
 * chunk tables fold equal neighbours into runs, so a steady track needs few entries. Mp4RollGroup
 * is a separate step for sound, which derives its pre-roll from the packet durations.
 */
#include "engine/Mp4SampleTables.h"

#include "engine/BigEndianValue.h"
#include "engine/Mp4BoxFields.h"

#include <algorithm>
#include <utility>

namespace {

// Opus decoders settle within 80 ms (3840 samples at 48 kHz) of a fresh
// start; AAC within one packet.
constexpr std::uint32_t kOpusPreRoll = 3840;

// Runs of equal values, each as (count, value): the form of stts and ctts.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
Runs(const std::vector<std::uint32_t>& values) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const std::uint32_t value : values) {
        // Only neighbours are merged, so the order survives: 1024, 1024, 512, 1024 gives (2,
        // 1024), (1, 512), (1, 1024).
        if (!runs.empty() && runs.back().second == value) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, value);
        }
    }
    return runs;
}

void TimeToSample(AtomWriter& w, const Mp4TrackSamples& samples) {
    const auto runs = Runs(samples.Durations);
    const auto stts = w.Begin("stts");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [count, duration] : runs) {
        w.U32(count);
        w.U32(duration);
    }
    w.End(stts);
}

void CompositionOffsets(AtomWriter& w, const std::vector<std::uint32_t>& offsets) {
    if (offsets.empty()) {
        return;
    }
    const auto runs = Runs(offsets);
    const auto ctts = w.Begin("ctts");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [count, offset] : runs) {
        w.U32(count);
        w.U32(offset);
    }
    w.End(ctts);
}

void SyncSamples(AtomWriter& w, const Mp4TrackSamples& samples) {
    const auto stss = w.Begin("stss");
    FullHeader(w, 0, 0);
    w.U32(Held32(samples.Sync.size()));
    for (const std::uint32_t number : samples.Sync) {
        w.U32(number);
    }
    w.End(stss);
}

void SampleToChunk(AtomWriter& w, const Mp4TrackSamples& samples) {
    // One entry wherever the number of samples per chunk changes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // first chunk, samples
    // Chunks are numbered from 1, and an entry holds until the next one's first chunk: counts 30,
    // 30, 12 give (1, 30) and (3, 12).
    for (std::size_t i = 0; i < samples.ChunkSamples.size(); ++i) {
        if (runs.empty() || runs.back().second != samples.ChunkSamples[i]) {
            runs.emplace_back(Held32(i + 1), samples.ChunkSamples[i]);
        }
    }
    const auto stsc = w.Begin("stsc");
    FullHeader(w, 0, 0);
    w.U32(Held32(runs.size()));
    for (const auto& [firstChunk, count] : runs) {
        w.U32(firstChunk);
        w.U32(count);
        w.U32(1); // sample description 1
    }
    w.End(stsc);
}

void SampleSizes(AtomWriter& w, const Mp4TrackSamples& samples) {
    const bool uniform =
        !samples.Sizes.empty() &&
        std::all_of(samples.Sizes.begin(), samples.Sizes.end(),
                    [&](std::uint32_t size) { return size == samples.Sizes.front(); });
    const auto stsz = w.Begin("stsz");
    FullHeader(w, 0, 0);
    // A size other than 0 here applies to every sample and no list follows; 0 announces one size
    // per sample.
    w.U32(uniform ? samples.Sizes.front() : 0);
    w.U32(Held32(samples.Sizes.size()));
    if (!uniform) {
        for (const std::uint32_t size : samples.Sizes) {
            w.U32(size);
        }
    }
    w.End(stsz);
}

void ChunkOffsets(AtomWriter& w, const Mp4TrackSamples& samples) {
    // One offset past 32 bits widens the whole table, since the box type fixes the width of all
    // its entries. Otherwise the cast below loses nothing.
    const bool wide = std::any_of(samples.ChunkOffsets.begin(), samples.ChunkOffsets.end(),
                                  [](std::uint64_t offset) { return offset > kMost32; });
    const auto offsets = w.Begin(wide ? "co64" : "stco");
    FullHeader(w, 0, 0);
    w.U32(Held32(samples.ChunkOffsets.size()));
    for (const std::uint64_t offset : samples.ChunkOffsets) {
        if (wide) {
            w.U64(offset);
        } else {
            w.U32(static_cast<std::uint32_t>(offset));
        }
    }
    w.End(offsets);
}

} // namespace

void Mp4SampleTables(AtomWriter& w, const Mp4TrackSamples& samples,
                     const std::vector<std::uint32_t>& compositionOffsets, bool video) {
    TimeToSample(w, samples);
    CompositionOffsets(w, compositionOffsets);
    // Without stss every sample counts as a sync sample. Sound leaves Sync empty, so without the
    // video test its table would say that no packet is one.
    if (video && samples.Sync.size() != samples.Sizes.size()) {
        SyncSamples(w, samples);
    }
    SampleToChunk(w, samples);
    SampleSizes(w, samples);
    ChunkOffsets(w, samples);
}

void Mp4RollGroup(AtomWriter& w, const Mp4Sound& sound, const Mp4TrackSamples& packets) {
    if (packets.Sizes.empty()) {
        return;
    }
    std::uint32_t roll = 1;
    if (sound.Codec == Mp4SoundCodec::Opus) {
        std::uint32_t shortest = 0;
        for (const std::uint32_t duration : packets.Durations) {
            // Packets of duration 0 are passed over, which also keeps the division below from
            // dividing by 0. The shortest packet needs the largest count, so that count covers the
            // pre-roll wherever decoding starts.
            if (duration != 0 && (shortest == 0 || duration < shortest)) {
                shortest = duration;
            }
        }
        // Rounded up to whole packets: 960 samples give (3840 + 959) / 960 = 4, and 2880 give 2,
        // where rounding down would leave 1 and too little pre-roll.
        roll = shortest == 0 ? 1 : (kOpusPreRoll + shortest - 1) / shortest;
    }
    const auto sgpd = w.Begin("sgpd");
    FullHeader(w, 1, 0); // version 1: entries of a default length
    w.Type("roll");
    w.U32(2); // each entry's length
    w.U32(1);
    // The distance is signed and negative because it counts back from the packet: 4 is written as
    // -4, or 0xFFFC. The cap keeps the negated value within 16 bits.
    w.U16(static_cast<std::uint16_t>(
        -static_cast<std::int32_t>(std::min<std::uint32_t>(roll, 0x7FFF))));
    w.End(sgpd);
    const auto sbgp = w.Begin("sbgp");
    FullHeader(w, 0, 0);
    w.Type("roll");
    w.U32(1);
    w.U32(Held32(packets.Sizes.size())); // every packet
    w.U32(1);                            // in the group's first entry
    w.End(sbgp);
}
