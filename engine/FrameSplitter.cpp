#include "engine/FrameSplitter.h"

#include "engine/FindPattern.h"

#include <cstring>
#include <tuple>

namespace {

constexpr unsigned char kFrameStartMarker[] = {0xFF, 0xD8, 0xFF};

} // namespace

int ProgressPercent(std::int64_t position, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    return static_cast<int>(100.0 * static_cast<double>(position) / static_cast<double>(count));
}

FrameSplitter::FrameSplitter(const DataArea& area) : FrameSplitter(area.Bytes.get(), area.Count) {}

FrameSplitter::FrameSplitter(const unsigned char* bytes, std::int64_t count)
    : m_bytes(bytes), m_count(count) {}

std::int64_t FrameSplitter::FindStart(std::int64_t from) const {
    return FindPattern(m_bytes, m_count, kFrameStartMarker, sizeof kFrameStartMarker, from);
}

std::pair<std::int64_t, std::int64_t> FrameSplitter::FindEndAndStart(std::int64_t from) const {
    // Both markers begin with FF, so one scan over the FF bytes finds the
    // first of each: a frame's bytes are read once, not once per marker.
    const std::int64_t notFound = m_count + 1;
    std::int64_t end = notFound;
    std::int64_t start = notFound;
    const unsigned char* at = m_bytes + from;
    const unsigned char* const stop = m_bytes + m_count;
    while (at < stop && (end == notFound || start == notFound)) {
        const void* hit = std::memchr(at, 0xFF, static_cast<std::size_t>(stop - at));
        if (hit == nullptr) {
            break;
        }
        at = static_cast<const unsigned char*>(hit);
        const std::int64_t position = at - m_bytes;
        if (end == notFound && stop - at >= 2 && at[1] == 0xD9) {
            end = position;
        }
        if (start == notFound && stop - at >= 3 && at[1] == 0xD8 && at[2] == 0xFF) {
            start = position;
        }
        ++at;
    }
    return {end, start};
}

std::optional<FrameRanges> FrameSplitter::NextPass() {
    const std::int64_t notFound = m_count + 1;
    const std::int64_t start = FindStart(m_position);
    std::int64_t next = notFound;
    // The previous end marker is still the first one from P + 1 while it lies
    // at or after P + 1, since no end marker lay between the previous P + 1
    // and it. Keeping it makes a run of start markers before one distant end
    // marker cost one scan instead of one per pass.
    if (m_end < m_position + 1) {
        std::tie(m_end, next) = FindEndAndStart(m_position + 1);
    } else {
        next = FindStart(m_position + 1);
    }
    if (start == notFound || m_end == notFound) {
        return std::nullopt;
    }

    FrameRanges ranges;
    ranges.Picture = {start, m_end + 2};
    ranges.Sound = {m_end + 2, next == notFound ? m_count : next};
    m_position = next;
    ++m_passes;
    return ranges;
}
