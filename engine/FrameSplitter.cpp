#include "engine/FrameSplitter.h"

#include "engine/FindPattern.h"

namespace {

constexpr unsigned char kFrameStartMarker[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char kFrameEndMarker[] = {0xFF, 0xD9};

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

std::int64_t FrameSplitter::FindEnd(std::int64_t from) const {
    return FindPattern(m_bytes, m_count, kFrameEndMarker, sizeof kFrameEndMarker, from);
}

std::optional<FrameRanges> FrameSplitter::NextPass() {
    const std::int64_t notFound = m_count + 1;
    const std::int64_t start = FindStart(m_position);
    // The previous end marker is still the first one from P + 1 while it lies
    // at or after P + 1, since no end marker lay between the previous P + 1
    // and it. Keeping it makes a run of start markers before one distant end
    // marker cost one scan instead of one per pass.
    if (m_end < m_position + 1) {
        m_end = FindEnd(m_position + 1);
    }
    if (start == notFound || m_end == notFound) {
        return std::nullopt;
    }
    const std::int64_t next = FindStart(m_position + 1);

    FrameRanges ranges;
    ranges.Picture = {start, m_end + 2};
    ranges.Sound = {m_end + 2, next == notFound ? m_count : next};
    m_position = next;
    ++m_passes;
    return ranges;
}
