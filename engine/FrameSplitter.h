#pragma once

#include "engine/ByteRange.h"
#include "engine/PayloadWindow.h"

#include <cstdint>
#include <optional>

// The result of one pass: the frame from its start marker through its end
// marker, and the sound from behind the end marker up to the next frame's
// start (or the end of the data).
struct FrameRanges {
    ByteRange Picture;
    ByteRange Sound;

    friend bool operator==(const FrameRanges&, const FrameRanges&) = default;
};

// The integer part of 100 * position / count, computed without overflow;
// 0 when count is 0.
int PercentOf(std::int64_t position, std::int64_t count);

// Walks a movie's payload frame by frame as it streams through a window.
// Frames are found by the JPEG markers FF D8 FF (start) and FF D9 (end), each
// start paired with the first end marker after it.
//
// Both searches only move forward, so every byte is searched at most twice:
// once by the search for the end marker and, when that marker lies far ahead
// (a run of start markers before one end), once more by the search for the
// next start. The walk is linear in the payload's size for
// every input. After NextPass the window holds the pass's ranges whenever
// they fit in half of it. The window must outlive the splitter.
class FrameSplitter {
  public:
    explicit FrameSplitter(PayloadWindow& payload);

    // True while the previous pass's end marker lies inside the data; false
    // before any pass only for empty data.
    bool HasMore() const { return m_end < m_count; }
    // Progress to report before the next pass, 0 to 99.
    int ProgressPercent() const { return PercentOf(m_end, m_count); }
    // The number of the pass about to begin, counted from 1.
    std::int64_t PassNumber() const { return m_passes + 1; }
    // The passes that yielded ranges so far: the frames walked.
    std::int64_t FramesWalked() const { return m_passes; }
    // Performs one pass; nothing when the walk is over. Do not call it again
    // once it has returned nothing. Throws what the window throws.
    std::optional<FrameRanges> NextPass();

  private:
    // From position from on, the first end marker into *end (when end is
    // given) and the first start marker into *start; NotFound() where none is.
    void Find(std::int64_t from, std::int64_t* end, std::int64_t* start);
    // Where a search found no marker: one past the end of the data.
    std::int64_t NotFound() const { return m_count + 1; }

    PayloadWindow& m_payload;
    std::int64_t m_count;
    std::int64_t m_position = 0; // P: where the next pass searches from
    std::int64_t m_end = 0;      // E: the end marker of the latest pass
    std::int64_t m_passes = 0;
};
