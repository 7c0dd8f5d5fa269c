#include "engine/FrameSplitter.h"

#include "engine/ByteBlocks.h"
#include "engine/JpegMarkers.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace {

// FF D8 FF: the JPEG start-of-image marker and the first byte of the marker
// after it. FF D9: the end-of-image marker. Both begin with kMarkerByte.
constexpr unsigned char kMarkerByte = jpeg::kMarker;
constexpr unsigned char kStartMarkerSecond = jpeg::kStartOfImage;
constexpr unsigned char kEndMarkerSecond = jpeg::kEndOfImage;
constexpr std::size_t kStartMarkerLength = 3;
constexpr std::size_t kEndMarkerLength = 2;
// FF D8 and FF D9 differ only in the lowest bit of their second byte.
constexpr unsigned char kMarkerSecondMask = 0xFE;

bool IsMarkerCandidate(const unsigned char* at) {
    return at[0] == kMarkerByte && (at[1] & kMarkerSecondMask) == kStartMarkerSecond;
}

// The first i below size - 1 where bytes[i] is FF and bytes[i + 1] is D8 or
// D9; size - 1 when there is none (size is at least 2). Entropy-coded JPEG
// data holds an FF every few hundred bytes but never FF D8 or FF D9, so
// looking at byte pairs skips what a search for FF alone stops at.
std::size_t FirstMarkerCandidate(std::span<const unsigned char> bytes) {
    const unsigned char* data = bytes.data();
    const std::size_t last = bytes.size() - 1;
    std::size_t i = 0;
    // Two blocks a step: the pair of bytes i + 31 and i + 32 is the last one
    // the step looks at, so i + 32 must lie within the bytes.
    for (; i + 2 * kBlock <= last; i += 2 * kBlock) {
        const Block first0 = LoadBlock(data + i);
        const Block second0 = LoadBlock(data + i + 1);
        const Block first1 = LoadBlock(data + i + kBlock);
        const Block second1 = LoadBlock(data + i + kBlock + 1);
        const auto hit0 =
            (first0 == kMarkerByte) & ((second0 & kMarkerSecondMask) == kStartMarkerSecond);
        const auto hit1 =
            (first1 == kMarkerByte) & ((second1 & kMarkerSecondMask) == kStartMarkerSecond);
        if (AnyLaneSet(hit0 | hit1)) {
            break;
        }
    }
    for (; i < last; ++i) {
        if (IsMarkerCandidate(data + i)) {
            return i;
        }
    }
    return last;
}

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
    // Both markers begin with FF and differ in one bit of the second byte, so
    // one scan over the byte pairs finds the first of each: a frame's bytes
    // are read once, not once per marker.
    const std::int64_t notFound = NotFound();
    if (end != nullptr) {
        *end = notFound;
    }
    *start = notFound;
    std::int64_t at = from;
    while (at < m_count && ((end != nullptr && *end == notFound) || *start == notFound)) {
        const auto held = m_payload.At(at, kEndMarkerLength);
        if (held.size() < kEndMarkerLength) {
            break; // only the data's last byte is left: no marker fits
        }
        const std::size_t hit = FirstMarkerCandidate(held);
        at += static_cast<std::int64_t>(hit);
        if (hit == held.size() - 1) {
            continue; // none: the held bytes' last one pairs with the next
        }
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
