/*
 * Finds JPEG structure in a payload that is read window by window: start markers, the ends of scan
 * data, and the step from one segment to the next. The searches take whatever window the payload
 * hands out and move on until they find something or reach the payload's end. They look at the
 * stop once per window, and a stopped search returns the payload's count just as an unsuccessful
 * one does, so callers must tell the two apart by the stopped state.
 */
#include "engine/SegmentReader.h"

#include "engine/ByteBlocks.h"
#include "engine/JpegMarkers.h"
#include "engine/SegmentStep.h"

#include <cstring>
#include <span>

namespace {

using namespace jpeg;
using Kind = SegmentLinks::Kind;

// The first i where bytes holds FF D8 FF; bytes.size() - 2 (or 0 for fewer
// than 3 bytes) when there is none. Data crafted with a start marker every
// few bytes must not cost a library call for each.
std::size_t FirstStartIn(std::span<const unsigned char> bytes) {
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 3) {
        return 0;
    }
    std::size_t i = 0;
    // The third load begins two bytes on, so a block is only taken when two more bytes follow it.
    for (; i + kBlock + 2 <= size; i += kBlock) {
        const std::size_t lane = FirstLane((LoadBlock(data + i) == kMarker) &
                                           (LoadBlock(data + i + 1) == kStartOfImage) &
                                           (LoadBlock(data + i + 2) == kMarker));
        if (lane < kBlock) {
            return i + lane;
        }
    }
    for (; i + 3 <= size; ++i) {
        if (data[i] == kMarker && data[i + 1] == kStartOfImage && data[i + 2] == kMarker) {
            return i;
        }
    }
    // The last two bytes may begin a marker that continues in the next window, so they are left to
    // be looked at again.
    return size - 2;
}

} // namespace

SegmentLinks::Link SegmentReader::Step(std::int64_t at) {
    if (at + 4 <= m_count) {
        const std::span<const unsigned char> held = m_payload.At(at, 3);
        if (held.size() >= 4) {
            return StepOver(held.data(), at, m_count);
        }
    }
    // Near the data's end, or the window's: byte by byte.
    unsigned char bytes[4] = {};
    int have = 0;
    for (; have < 4 && at + have < m_count; ++have) {
        bytes[have] = static_cast<unsigned char>(ByteAt(at + have));
    }
    // The bytes at hand are judged before their number: a wrong first byte is Broken even at the
    // data's end, while a lone FF there is Cut.
    if (have >= 1 && bytes[0] != kMarker) {
        return {Kind::Broken, at};
    }
    if (have < 2) {
        return {Kind::Cut, at};
    }
    // A second FF makes the first a fill byte, which needs no length behind it, so two bytes are
    // enough. Other codes are checked before the length is missed: FF D8 as the last two bytes is
    // Broken, not Cut.
    if (bytes[1] != kMarker) {
        const unsigned char code = bytes[1];
        if (code < kFirstSegmentMarker || code == kStartOfImage || code == kEndOfImage) {
            return {Kind::Broken, at};
        }
        if (have < 4) {
            return {Kind::Cut, at};
        }
    }
    return StepOver(bytes, at, m_count);
}

std::int64_t SegmentReader::FindStart(std::int64_t from) {
    for (std::int64_t at = from; at + 3 <= m_count;) {
        if (StopSeen()) {
            return m_count;
        }
        const std::span<const unsigned char> bytes = m_payload.At(at, 3);
        const std::size_t i = FirstStartIn(bytes);
        // Without a match i + 2 is never below the window's size, so this tells a find from the
        // fallback value. A window of 1000 bytes then moves the search on by 998.
        if (i + 2 < bytes.size()) {
            return at + static_cast<std::int64_t>(i);
        }
        at += static_cast<std::int64_t>(bytes.size() - 2);
    }
    return m_count;
}

std::int64_t SegmentReader::FindMarkerByte(std::int64_t from) {
    for (std::int64_t at = from; at < m_count;) {
        if (StopSeen()) {
            return m_count;
        }
        const std::span<const unsigned char> bytes = m_payload.At(at);
        if (const void* ff = std::memchr(bytes.data(), kMarker, bytes.size())) {
            return at + (static_cast<const unsigned char*>(ff) - bytes.data());
        }
        at += static_cast<std::int64_t>(bytes.size());
    }
    return m_count;
}

// Gives the position of the FF that ends the scan's data, m_count when the data runs out or the
// stop is seen, or -1 when no such marker begins before limit.
std::int64_t SegmentReader::FindScanEnd(std::int64_t from, std::int64_t limit) {
    // FF only as a stuffed byte, a restart marker or a fill byte, until the
    // marker that follows the data.
    for (std::int64_t at = from;;) {
        const std::int64_t ff = FindMarkerByte(at);
        if (m_stopped) {
            return m_count;
        }
        if (ff >= limit) {
            return -1;
        }
        const int next = ByteAt(ff + 1);
        if (next < 0) {
            return m_count;
        }
        const auto after = static_cast<unsigned char>(next);
        if (after == kStuffing || StandsAlone(after)) {
            at = ff + 2;
        } else if (after == kMarker) {
            // Only one byte is passed, since the second FF may itself begin the marker: in FF FF
            // D9 the result is the second FF.
            at = ff + 1;
        } else {
            return ff;
        }
    }
}

bool SegmentReader::LookAtStop() {
    if (!m_stopped && m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
        m_stopped = true;
    }
    return m_stopped;
}
