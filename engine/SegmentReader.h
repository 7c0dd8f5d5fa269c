#pragma once

#include "engine/PayloadWindow.h"
#include "engine/SegmentLinks.h"

#include <atomic>
#include <cstdint>

// The whole-frame search's reads of a payload: single bytes, steps of a
// chain of segments, the next start and the end of a scan's data, each
// looking at a raised stop now and then, so that no search over crafted bytes
// outlasts it. Once seen, the stop is remembered and the searches end at once
// (at Count()). The window must outlive the reader. Throws what the window
// throws.
class SegmentReader {
  public:
    SegmentReader(PayloadWindow& payload, const std::atomic<bool>* stop)
        : m_payload(payload), m_stop(stop), m_count(payload.Count()) {}

    std::int64_t Count() const { return m_count; }
    // The byte at position; -1 past the end of the data.
    int ByteAt(std::int64_t position) {
        return position < m_count ? m_payload.At(position)[0] : -1;
    }
    // One step of a chain of segments at at: where it leads.
    SegmentLinks::Link Step(std::int64_t at);
    // The start of the scan data behind the scan header at at.
    std::int64_t ScanStart(std::int64_t at) {
        return at + 2 + (ByteAt(at + 2) << 8 | ByteAt(at + 3));
    }
    // The first FF D8 FF at or after from; Count() when there is none.
    std::int64_t FindStart(std::int64_t from);
    // Where the scan's data from from ends: the marker that follows it (FF
    // but for a stuffed byte, a restart marker or a fill byte), or Count()
    // when the data ends first; -1 when it lies at or behind limit.
    std::int64_t FindScanEnd(std::int64_t from, std::int64_t limit);

    // Whether the stop has come; remembered once seen. Looked at once in so
    // many calls: each costs a step, a start or a window's bytes.
    bool StopSeen() {
        if (m_stop == nullptr || (++m_calls & (kStopEvery - 1)) != 0) {
            return m_stopped;
        }
        return LookAtStop();
    }
    // Looks at the stop now.
    bool LookAtStop();
    bool Stopped() const { return m_stopped; }

  private:
    static constexpr std::uint32_t kStopEvery = 256;

    PayloadWindow& m_payload;
    const std::atomic<bool>* m_stop;
    std::int64_t m_count;
    bool m_stopped = false;
    std::uint32_t m_calls = 0; // to StopSeen

    // The first FF at or after from; m_count when there is none.
    std::int64_t FindMarkerByte(std::int64_t from);
};
