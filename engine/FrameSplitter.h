#pragma once

#include "engine/ByteRange.h"
#include "engine/DataArea.h"

#include <cstdint>
#include <optional>
#include <utility>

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
int ProgressPercent(std::int64_t position, std::int64_t count);

// Walks a data area frame by frame. Frames are found by the JPEG markers
// FF D8 FF (start) and FF D9 (end), each start paired with the first end
// marker after it. The data area must outlive the splitter and stay unchanged.
// The walk is linear in the data's size for every input.
class FrameSplitter {
  public:
    explicit FrameSplitter(const DataArea& area);
    FrameSplitter(const unsigned char* bytes, std::int64_t count);

    // True while the previous pass's end marker lies inside the data; false
    // before any pass only for empty data.
    bool HasMore() const { return m_end < m_count; }
    // Progress to report before the next pass, 0 to 99.
    int ProgressPercent() const { return ::ProgressPercent(m_end, m_count); }
    // The number of the pass about to begin, counted from 1.
    std::int64_t PassNumber() const { return m_passes + 1; }
    // Performs one pass; nothing when the walk is over. Do not call it again
    // once it has returned nothing.
    std::optional<FrameRanges> NextPass();

  private:
    std::int64_t FindStart(std::int64_t from) const;
    // The first end marker and the first start marker from a position.
    std::pair<std::int64_t, std::int64_t> FindEndAndStart(std::int64_t from) const;

    const unsigned char* m_bytes;
    std::int64_t m_count;
    std::int64_t m_position = 0; // P: where the next pass searches from
    std::int64_t m_end = 0;      // E: the end marker of the latest pass
    std::int64_t m_passes = 0;
};
