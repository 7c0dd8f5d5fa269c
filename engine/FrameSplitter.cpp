#include "engine/FrameSplitter.h"

#include <cstring>

namespace {

// FF D8 FF: the JPEG start-of-image marker and the first byte of the marker
// after it. FF D9: the end-of-image marker. Both begin with kMarkerByte.
constexpr unsigned char kMarkerByte = 0xFF;
constexpr unsigned char kStartMarkerSecond = 0xD8;
constexpr unsigned char kEndMarkerSecond = 0xD9;
constexpr std::size_t kStartMarkerLength = 3;
constexpr std::size_t kEndMarkerLength = 2;

} // namespace

int PercentOf(std::int64_t position, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    return static_cast<int>(100.0 * static_cast<double>(position) / static_cast<double>(count));
}

FrameSplitter::FrameSplitter(PayloadWindow& payload)
    : m_payload(payload), m_count(payload.Count()) {}

void FrameSplitter::Find(std::int64_t from, std::int64_t* end, std::int64_t* start) {
    // Both markers begin with FF, so one scan over the FF bytes finds the
    // first of each: a frame's bytes are read once, not once per marker.
    const std::int64_t notFound = NotFound();
    if (end != nullptr) {
        *end = notFound;
    }
    *start = notFound;
    std::int64_t at = from;
    while (at < m_count && ((end != nullptr && *end == notFound) || *start == notFound)) {
        const auto held = m_payload.At(at);
        const void* hit = std::memchr(held.data(), kMarkerByte, held.size());
        if (hit == nullptr) {
            at += static_cast<std::int64_t>(held.size());
            continue;
        }
        at += static_cast<const unsigned char*>(hit) - held.data();
        // The marker may run across the window's edge: ask for all of it.
        const auto marker = m_payload.At(at, kStartMarkerLength);
        const std::int64_t left = m_count - at;
        if (end != nullptr && *end == notFound && left >= std::int64_t{kEndMarkerLength} &&
            marker[1] == kEndMarkerSecond) {
            *end = at;
        }
        if (*start == notFound && left >= std::int64_t{kStartMarkerLength} &&
            marker[1] == kStartMarkerSecond && marker[2] == kMarkerByte) {
            *start = at;
        }
        ++at;
    }
}

std::optional<FrameRanges> FrameSplitter::NextPass() {
    const std::int64_t notFound = NotFound();
    // Everything this pass yields lies at or after P.
    m_payload.KeepFrom(m_position);
    std::int64_t start = notFound;
    Find(m_position, nullptr, &start);
    std::int64_t next = notFound;
    // The previous end marker is still the first one from P + 1 while it lies
    // at or after P + 1, since no end marker lay between the previous P + 1
    // and it. Keeping it makes a run of start markers before one distant end
    // marker cost one scan instead of one per pass.
    if (m_end < m_position + 1) {
        Find(m_position + 1, &m_end, &next);
    } else {
        Find(m_position + 1, nullptr, &next);
    }
    if (start == notFound || m_end == notFound) {
        return std::nullopt;
    }

    FrameRanges ranges;
    // The picture ends with its end marker, and the sound begins behind it.
    const std::int64_t behindEnd = m_end + std::int64_t{kEndMarkerLength};
    ranges.Picture = {start, behindEnd};
    ranges.Sound = {behindEnd, next == notFound ? m_count : next};
    m_position = next;
    ++m_passes;
    return ranges;
}
