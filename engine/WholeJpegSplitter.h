#pragma once

#include "engine/FrameSplitter.h"
#include "engine/PayloadWindow.h"

#include <cstdint>
#include <optional>

// Walks a movie's payload as its repair must: a range is a frame only when it
// is a whole JPEG image, a start marker FF D8 followed by a chain of
// well-formed segments, each with its length, with a frame header (SOF)
// before the first scan, and the scan's data up to the end marker FF D9. Bytes
// that only look like a start (sound near full scale can hold FF D8 FF) stay
// in the sound around them. A frame that the end of the data cuts off is no
// frame, and it and everything behind it are left out: the walk ends with the
// sound in front of it. (A start in the last sound whose bytes claim a
// segment past the end cannot be told from such a frame, and ends the sound
// there too.)
//
// Each pass yields one frame and the sound behind it up to the next whole
// frame's start (or the end of what is kept); a first pass with an empty
// picture yields the sound in front of the first frame when there is any.
// As in the job's walk (FrameSplitter), a pass follows as long as the last
// frame's end lies inside the data, and the last of them finds nothing, so
// that a reporter counting passes counts the frames alike; data without a
// whole frame yields nothing.
// The same walker interface as FrameSplitter's, for RunPasses. Reads only
// forward except after a start that proved no frame, from which the search
// goes on one byte further; each start is checked once, and a check ends at
// the next start marker, so the walk stays linear but for chains of segment
// lengths in damaged data. The window must outlive the splitter. Throws
// what the window throws.
class WholeJpegSplitter {
  public:
    explicit WholeJpegSplitter(PayloadWindow& payload);

    bool HasMore() const { return !m_done && m_frameEnd < m_count; }
    int ProgressPercent() const { return PercentOf(m_frameEnd, m_count); }
    std::int64_t PassNumber() const { return m_passes + 1; }
    // One pass; nothing when the walk is over.
    std::optional<FrameRanges> NextPass();

  private:
    enum class Check { Whole, NotAFrame, CutOff };

    // The first whole frame at or after from; nothing when there is none, and
    // m_keptEnd then says where the kept bytes end.
    std::optional<ByteRange> FindWholeFrame(std::int64_t from);
    // Whether the bytes from start (FF D8 FF) are a whole frame; its end
    // into *end when they are.
    Check CheckFrame(std::int64_t start, std::int64_t* end);
    // Follows a scan's data from *at: Whole with the image's end into *end at
    // the end marker, NotAFrame at a start marker, CutOff at the end of the
    // data; nothing, with *at on the marker, when another segment follows.
    std::optional<Check> CheckScanData(std::int64_t* at, std::int64_t* end);
    // The first FF D8 FF at or after from; m_count when there is none.
    std::int64_t FindStart(std::int64_t from);
    // The first FF at or after from; m_count when there is none.
    std::int64_t FindMarkerByte(std::int64_t from);
    // The byte at position; -1 past the end of the data.
    int ByteAt(std::int64_t position);

    PayloadWindow& m_payload;
    std::int64_t m_count;
    std::int64_t m_frameEnd = 0; // behind the last frame yielded
    std::int64_t m_keptEnd = 0;
    std::optional<ByteRange> m_next; // the frame the next pass yields
    bool m_started = false;
    bool m_done = false;
    std::int64_t m_passes = 0;
};
