#include "engine/WholeJpegSplitter.h"

#include "engine/JpegMarkers.h"

#include <cstring>

namespace {

using namespace jpeg;

// Segments in one image before it counts as no frame: real images have a
// dozen or so; a damaged chain must not keep the walk busy.
constexpr int kMostSegments = 1000;
// Markers below C0 are reserved or stand alone: none begins a segment.
constexpr unsigned char kFirstSegmentMarker = 0xC0;

} // namespace

WholeJpegSplitter::WholeJpegSplitter(PayloadWindow& payload)
    : m_payload(payload), m_count(payload.Count()) {}

std::optional<FrameRanges> WholeJpegSplitter::NextPass() {
    if (!HasMore()) {
        return std::nullopt;
    }
    FrameRanges ranges;
    if (!m_started) {
        m_started = true;
        m_next = FindWholeFrame(0);
        if (m_next && m_next->Start > 0) {
            // The sound in front of the first frame: a pass of its own.
            ranges.Sound = {0, m_next->Start};
            ++m_passes;
            return ranges;
        }
    }
    if (!m_next) {
        // The last pass finds no frame, as the job's last pass does.
        m_done = true;
        return std::nullopt;
    }
    ranges.Picture = *m_next;
    m_next = FindWholeFrame(ranges.Picture.End);
    ranges.Sound = {ranges.Picture.End, m_next ? m_next->Start : m_keptEnd};
    m_frameEnd = ranges.Picture.End;
    ++m_passes;
    return ranges;
}

std::optional<ByteRange> WholeJpegSplitter::FindWholeFrame(std::int64_t from) {
    // A start whose segments run into the end of the data may be the frame
    // the recording stopped in, or sound whose bytes claim a long segment:
    // the search goes on behind it, and only when no whole frame follows is
    // it taken as the frame cut off.
    std::optional<std::int64_t> firstCut;
    for (std::int64_t at = from;;) {
        const std::int64_t start = FindStart(at);
        if (start == m_count) {
            m_keptEnd = firstCut.value_or(m_count);
            return std::nullopt;
        }
        std::int64_t end = 0;
        const Check check = CheckFrame(start, &end);
        if (check == Check::Whole) {
            return ByteRange{start, end};
        }
        if (check == Check::CutOff && !firstCut) {
            firstCut = start;
        }
        at = start + 1;
    }
}

WholeJpegSplitter::Check WholeJpegSplitter::CheckFrame(std::int64_t start, std::int64_t* end) {
    m_payload.KeepFrom(start);
    bool frameHeader = false;
    std::int64_t at = start + 2; // behind FF D8
    for (int segment = 0; segment < kMostSegments; ++segment) {
        const int first = ByteAt(at);
        if (first >= 0 && first != kMarker) {
            return Check::NotAFrame;
        }
        const int marker = ByteAt(at + 1);
        if (first < 0 || marker < 0) {
            return Check::CutOff;
        }
        if (marker == kMarker) {
            ++at; // a fill byte
            continue;
        }
        const auto code = static_cast<unsigned char>(marker);
        if (code < kFirstSegmentMarker || code == kStartOfImage || code == kEndOfImage) {
            return Check::NotAFrame;
        }
        const int high = ByteAt(at + 2);
        const int low = ByteAt(at + 3);
        if (high < 0 || low < 0) {
            return Check::CutOff;
        }
        const std::int64_t length = high << 8 | low;
        if (length < 2) {
            return Check::NotAFrame;
        }
        frameHeader = frameHeader || IsFrameHeader(code);
        at += 2 + length;
        if (at > m_count) {
            return Check::CutOff;
        }
        if (code != kStartOfScan) {
            continue;
        }
        if (!frameHeader) {
            return Check::NotAFrame;
        }
        if (const std::optional<Check> check = CheckScanData(&at, end)) {
            return *check;
        }
    }
    return Check::NotAFrame;
}

std::optional<WholeJpegSplitter::Check> WholeJpegSplitter::CheckScanData(std::int64_t* at,
                                                                         std::int64_t* end) {
    // FF only as a stuffed byte, a restart marker or a fill byte, until the
    // marker that follows the data.
    for (;;) {
        const std::int64_t ff = FindMarkerByte(*at);
        const int next = ByteAt(ff + 1);
        if (next < 0) {
            return Check::CutOff;
        }
        const auto after = static_cast<unsigned char>(next);
        if (after == kStuffing || StandsAlone(after)) {
            *at = ff + 2;
        } else if (after == kMarker) {
            *at = ff + 1;
        } else if (after == kEndOfImage) {
            *end = ff + 2;
            return Check::Whole;
        } else if (after == kStartOfImage) {
            return Check::NotAFrame;
        } else {
            *at = ff; // another segment: a table or a further scan
            return std::nullopt;
        }
    }
}

std::int64_t WholeJpegSplitter::FindStart(std::int64_t from) {
    for (std::int64_t at = from; at + 3 <= m_count;) {
        const std::span<const unsigned char> bytes = m_payload.At(at, 3);
        const std::size_t searched = bytes.size() - 2;
        const void* ff = std::memchr(bytes.data(), kMarker, searched);
        if (ff == nullptr) {
            at += static_cast<std::int64_t>(searched);
            continue;
        }
        const auto i = static_cast<const unsigned char*>(ff) - bytes.data();
        if (bytes[i + 1] == kStartOfImage && bytes[i + 2] == kMarker) {
            return at + i;
        }
        at += i + 1;
    }
    return m_count;
}

std::int64_t WholeJpegSplitter::FindMarkerByte(std::int64_t from) {
    for (std::int64_t at = from; at < m_count;) {
        const std::span<const unsigned char> bytes = m_payload.At(at);
        if (const void* ff = std::memchr(bytes.data(), kMarker, bytes.size())) {
            return at + (static_cast<const unsigned char*>(ff) - bytes.data());
        }
        at += static_cast<std::int64_t>(bytes.size());
    }
    return m_count;
}

int WholeJpegSplitter::ByteAt(std::int64_t position) {
    if (position >= m_count) {
        return -1;
    }
    return m_payload.At(position)[0];
}
