#include "engine/WholeJpegSplitter.h"

#include "engine/ByteBlocks.h"
#include "engine/JpegMarkers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using namespace jpeg;
using Kind = SegmentLinks::Kind;

// Markers below C0 are reserved or stand alone: none begins a segment.
constexpr unsigned char kFirstSegmentMarker = 0xC0;
// How far a check that follows a chain of segments goes on past its own
// limit, as a share of it, so that the starts behind it, whose limits lie a
// little further, find the chain followed that far and need not take a step
// each: 16 KiB for the usual limit, within half the job's window.
constexpr std::int64_t kFollowFurtherShare = 6;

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
    return size - 2;
}

// The first i below size - 1 where bytes holds FF DA, the marker of a scan's
// header; size - 1 when there is none (size is at least 2).
std::size_t FirstScanMarkerIn(std::span<const unsigned char> bytes) {
    const unsigned char* data = bytes.data();
    const std::size_t last = bytes.size() - 1;
    std::size_t i = 0;
    for (; i + kBlock + 1 <= last; i += kBlock) {
        const std::uint32_t hits =
            LaneBits((LoadBlock(data + i) == kMarker) & (LoadBlock(data + i + 1) == kStartOfScan));
        if (hits != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
    for (; i < last; ++i) {
        if (data[i] == kMarker && data[i + 1] == kStartOfScan) {
            return i;
        }
    }
    return last;
}

// One step of a chain of segments at at, from its four bytes: where it leads.
// Taken once for every segment of crafted data: kept inline.
[[gnu::always_inline]] inline SegmentLinks::Link StepOver(const unsigned char* bytes,
                                                          std::int64_t at, std::int64_t count) {
    if (bytes[0] != kMarker) {
        return {Kind::Broken, at};
    }
    const unsigned char code = bytes[1];
    if (code == kMarker) {
        return {Kind::Continues, at + 1}; // a fill byte
    }
    if (code < kFirstSegmentMarker || code == kStartOfImage || code == kEndOfImage) {
        return {Kind::Broken, at};
    }
    const std::int64_t length = bytes[2] << 8 | bytes[3];
    if (length < 2) {
        return {Kind::Broken, at};
    }
    const std::int64_t next = at + 2 + length;
    if (next > count) {
        return {Kind::Cut, at};
    }
    if (code == kStartOfScan) {
        return {Kind::Scan, at};
    }
    return {Kind::Continues, next, IsFrameHeader(code)};
}

} // namespace

WholeJpegSplitter::WholeJpegSplitter(PayloadWindow& payload, const std::atomic<bool>* stop,
                                     std::int64_t mostHeaderBytes)
    : m_payload(payload), m_stop(stop),
      m_mostHeaderBytes(std::clamp<std::int64_t>(mostHeaderBytes, 1, kMostHeaderBytes)),
      m_count(payload.Count()) {}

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
    if (m_stopped) {
        m_done = true;
        return std::nullopt;
    }
    ranges.Sound = {ranges.Picture.End, m_next ? m_next->Start : m_keptEnd};
    m_frameEnd = ranges.Picture.End;
    ++m_passes;
    return ranges;
}

bool WholeJpegSplitter::LookAtStop() {
    if (!m_stopped && m_stop->load(std::memory_order_relaxed)) {
        m_stopped = true;
        m_done = true;
    }
    return m_stopped;
}

std::optional<ByteRange> WholeJpegSplitter::FindWholeFrame(std::int64_t from) {
    // A start whose segments run into the end of the data may be the frame
    // the recording stopped in, or sound whose bytes claim a long segment:
    // the search goes on behind it, and only when no whole frame follows is
    // it taken as the frame cut off.
    std::optional<std::int64_t> firstCut;
    m_cutFound = false;
    for (std::int64_t at = from;;) {
        if (m_remember) {
            at = PassOverStarts(at, &firstCut);
        }
        m_cutFound = firstCut.has_value();
        const std::int64_t start = FindStart(at);
        if (m_stopped) {
            return std::nullopt;
        }
        if (start == m_count) {
            m_keptEnd = firstCut.value_or(m_count);
            return std::nullopt;
        }
        const Verdict verdict = CheckFrame(start);
        switch (verdict.Is) {
        case Check::Whole:
            return ByteRange{start, verdict.End};
        case Check::Stopped:
            return std::nullopt;
        case Check::CutOff:
            firstCut = firstCut.value_or(start);
            m_cutFound = true;
            break;
        case Check::NotAFrame:
            break;
        }
        m_remember = true;
        at = start + 1;
    }
}

bool WholeJpegSplitter::LookForScanHeader(std::int64_t start) {
    const std::int64_t from = start + 2;
    const std::int64_t to = start + m_mostHeaderBytes;
    if (to + kLongestStep > m_count && !m_cutFound) {
        return false;
    }
    if (from < m_clearFrom || from > m_clearTo) {
        m_clearFrom = m_clearTo = from;
    }
    // No FF DA begins in [m_clearFrom, m_clearTo): look on up to to, and a
    // little further for the starts behind (not past what the window holds
    // nor what a check of this start may read).
    while (m_clearTo < to) {
        const std::span<const unsigned char> bytes = m_payload.At(m_clearTo, 2);
        if (bytes.size() < 2) {
            return false;
        }
        const std::int64_t ahead = to + m_mostHeaderBytes / kFollowFurtherShare - m_clearTo;
        const std::size_t looked =
            std::min<std::size_t>(bytes.size() - 1, static_cast<std::size_t>(ahead));
        const std::size_t found = FirstScanMarkerIn(bytes.first(looked + 1));
        m_clearTo += static_cast<std::int64_t>(found);
        if (found < looked) {
            return m_clearTo >= to; // one at m_clearTo, where a scan may begin
        }
    }
    return true;
}

std::int64_t WholeJpegSplitter::PassOverStarts(std::int64_t from,
                                               std::optional<std::int64_t>* firstCut) {
    // Six bytes of each start are looked at: its marker, and the marker and
    // length of the segment behind it.
    constexpr std::size_t kLooked = 6;
    std::int64_t at = from;
    // The stop is looked at once a window: its starts may take no step.
    while (at + static_cast<std::int64_t>(kLooked) <= m_count && !(m_stop && LookAtStop())) {
        m_payload.KeepFrom(at);
        const std::span<const unsigned char> bytes = m_payload.At(at, 3);
        if (bytes.size() < kLooked) {
            return at;
        }
        // A share of the window at a time: the checks' looks ahead (their
        // limit and a little further) then stay inside the window that
        // keeps the first of them.
        const std::size_t usable =
            std::min(bytes.size() - (kLooked - 1),
                     static_cast<std::size_t>(m_mostHeaderBytes / kFollowFurtherShare));
        const unsigned char* data = bytes.data();
        for (std::size_t block = 0; block < usable; block += kBlock) {
            // The starts of sixteen positions at once, one bit each.
            std::uint32_t starts = 0;
            if (block + kBlock + 2 <= bytes.size()) {
                starts = LaneBits((LoadBlock(data + block) == kMarker) &
                                  (LoadBlock(data + block + 1) == kStartOfImage) &
                                  (LoadBlock(data + block + 2) == kMarker));
            } else {
                for (std::size_t i = block; i < usable; ++i) {
                    if (data[i] == kMarker && data[i + 1] == kStartOfImage &&
                        data[i + 2] == kMarker) {
                        starts |= std::uint32_t{1} << (i - block);
                    }
                }
            }
            for (; starts != 0; starts &= starts - 1) {
                const std::size_t found =
                    block + static_cast<std::size_t>(std::countr_zero(starts));
                if (found >= usable) {
                    break;
                }
                const std::int64_t start = at + static_cast<std::int64_t>(found);
                if (NoScanHeaderFor(start)) {
                    continue;
                }
                if (m_payload.Held({start, start + static_cast<std::int64_t>(kLooked)}).data() !=
                    data + found) {
                    return start; // the look for FF DA moved the window: the check's
                }
                const std::optional<Check> verdict = QuickCheck(start, data + found);
                if (!verdict) {
                    return start;
                }
                if (*verdict == Check::CutOff && !*firstCut) {
                    *firstCut = start;
                    m_cutFound = true;
                }
            }
        }
        at += static_cast<std::int64_t>(usable);
    }
    return at;
}

std::optional<WholeJpegSplitter::Check> WholeJpegSplitter::QuickCheck(std::int64_t start,
                                                                      const unsigned char* bytes) {
    const std::int64_t limit = start + m_mostHeaderBytes;
    // A chain that breaks, or runs into the data's end, before the limit or
    // past it.
    const auto ended = [&](const SegmentLinks::Link& link) -> std::optional<Check> {
        if (link.Is == Kind::Broken || (link.Is == Kind::Continues && link.Target >= limit)) {
            return Check::NotAFrame;
        }
        if (link.Is == Kind::Cut) {
            return link.Target < limit ? Check::CutOff : Check::NotAFrame;
        }
        return std::nullopt;
    };
    const SegmentLinks::Link step = StepOver(bytes + 2, start + 2, m_count);
    if (step.Is != Kind::Continues) {
        return step.Is == Kind::Broken ? std::optional<Check>(Check::NotAFrame)
                                       : std::nullopt; // a scan or the data's end: the check's
    }
    if (step.Target >= limit) {
        return Check::NotAFrame;
    }
    const SegmentLinks::Link first = m_links.At(step.Target);
    if (const std::optional<Check> verdict = ended(first)) {
        return verdict;
    }
    if (first.Is != Kind::Continues) {
        return std::nullopt;
    }
    // Many chains lead through one position: what its link said last time
    // (a position the chain passes, if no longer the farthest known) spares
    // a look.
    if (first.Target == m_hub && m_hubLeadsTo >= limit) {
        return Check::NotAFrame;
    }
    const SegmentLinks::Link second = m_links.At(first.Target);
    if (second.Is == Kind::Continues) {
        m_hub = first.Target;
        m_hubLeadsTo = second.Target;
    }
    return ended(second);
}

WholeJpegSplitter::Verdict WholeJpegSplitter::CheckFrame(std::int64_t start) {
    m_payload.KeepFrom(start);
    if (NoScanHeaderFor(start)) {
        return {Check::NotAFrame};
    }
    if (!m_scanEnds.empty() && m_scanEnds.begin()->first < start) {
        // Scans that end in front of this start are no later start's.
        m_scanEnds.erase(m_scanEnds.begin(), m_scanEnds.lower_bound(start));
    }
    // Past limit the verdict is known; a chain is followed further only
    // where this check takes the steps near it, for the starts behind.
    const std::int64_t limit = start + m_mostHeaderBytes;
    const std::int64_t further = m_remember ? m_mostHeaderBytes / kFollowFurtherShare : 0;
    bool frameHeader = false;
    bool extending = false;
    SegmentLinks::Link end;
    m_path.clear();
    m_stepped = 0;
    std::int64_t at = start + 2;
    if (m_remember) {
        // The start marker's last byte followed by a fill byte: the chain
        // goes on behind it, as it does for most starts in crafted data.
        const std::span<const unsigned char> behind = m_payload.At(at, 2);
        if (behind.size() >= 2 && behind[1] == kMarker) {
            ++at;
        }
    }
    for (;;) {
        if (at >= limit + further) {
            end = {Kind::Continues, at, false}; // the header is longer than a frame's
            break;
        }
        if (StopSeen()) {
            return {Check::Stopped};
        }
        SegmentLinks::Link link = m_links.At(at);
        const bool fresh = link.Is == Kind::None;
        if (fresh) {
            if (at >= limit && !extending) {
                end = {Kind::Continues, at, false};
                break;
            }
            extending = extending || at >= limit - further;
            link = Step(at);
            ++m_stepped;
            if (extending) {
                // The steps beyond the limit, one fresh position after
                // another, their bytes in the window: taken here without
                // the loop's other business (a crafted chain takes as many
                // as the data has starts).
                const std::span<const unsigned char> held = m_payload.At(at, 1);
                const std::int64_t heldAt = at;
                const std::int64_t heldEnd = at + static_cast<std::int64_t>(held.size());
                while (link.Is == Kind::Continues && link.Target + 4 <= heldEnd &&
                       link.Target < limit + further && !m_links.Known(link.Target)) {
                    m_path.push_back({at, link.FrameHeader, true});
                    frameHeader = frameHeader || link.FrameHeader;
                    at = link.Target;
                    link = StepOver(held.data() + (at - heldAt), at, m_count);
                    ++m_stepped;
                }
            }
        }
        if (m_remember) {
            m_path.push_back({at, link.FrameHeader, fresh});
        }
        frameHeader = frameHeader || link.FrameHeader;
        if (link.Is != Kind::Continues) {
            end = link;
            break;
        }
        at = link.Target;
    }
    Remember(end);
    if (end.Is == Kind::Continues || end.Target >= limit) {
        return {Check::NotAFrame};
    }
    switch (end.Is) {
    case Kind::Cut:
        return {Check::CutOff};
    case Kind::Scan:
        return frameHeader ? FollowScans(ScanStart(end.Target)) : Verdict{Check::NotAFrame};
    default:
        return {Check::NotAFrame};
    }
}

void WholeJpegSplitter::Remember(const SegmentLinks::Link& end) {
    if (!m_remember) {
        return;
    }
    // The check's first position, inside its own start marker, is no other
    // chain's; a check that stepped only there and followed one link (its
    // chain merged at once into a known one) has nothing to shorten; a link
    // that already says as much is left as it is.
    if (m_stepped <= 1 && m_path.size() <= 2) {
        return;
    }
    bool frameHeader = false;
    for (auto step = m_path.rbegin(); step + 1 < m_path.rend(); ++step) {
        frameHeader = frameHeader || step->FrameHeader;
        const SegmentLinks::Link link{end.Is, end.Target, frameHeader};
        if (step->Fresh || m_links.At(step->Position) != link) {
            m_links.Set(step->Position, link);
        }
    }
}

SegmentLinks::Link WholeJpegSplitter::Step(std::int64_t at) {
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
    if (have >= 1 && bytes[0] != kMarker) {
        return {Kind::Broken, at};
    }
    if (have < 2) {
        return {Kind::Cut, at};
    }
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

std::int64_t WholeJpegSplitter::ScanStart(std::int64_t at) {
    return at + 2 + (ByteAt(at + 2) << 8 | ByteAt(at + 3));
}

WholeJpegSplitter::Verdict WholeJpegSplitter::FollowScans(std::int64_t scan) {
    // The scan ends behind this chain shares their verdict.
    std::vector<std::int64_t> ends;
    Verdict verdict;
    for (;;) {
        const std::int64_t end = ScanEndOf(scan);
        if (m_stopped) {
            return {Check::Stopped};
        }
        if (m_remember) {
            if (const std::optional<Verdict>& after = m_scanEnds[end].After) {
                verdict = *after;
                break;
            }
            ends.push_back(end);
        }
        if (end == m_count) {
            verdict = {Check::CutOff};
            break;
        }
        const int marker = ByteAt(end + 1);
        if (marker == kEndOfImage) {
            verdict = {Check::Whole, end + 2};
            break;
        }
        if (marker == kStartOfImage) {
            verdict = {Check::NotAFrame};
            break;
        }
        if (const std::optional<Verdict> broken = RunBetweenScans(end, &scan)) {
            verdict = *broken;
            break;
        }
    }
    if (verdict.Is != Check::Stopped) {
        for (const std::int64_t end : ends) {
            m_scanEnds[end].After = verdict;
        }
    }
    return verdict;
}

std::optional<WholeJpegSplitter::Verdict> WholeJpegSplitter::RunBetweenScans(std::int64_t at,
                                                                             std::int64_t* scan) {
    for (int step = 0; step < kMostStepsBetweenScans; ++step) {
        const SegmentLinks::Link link = Step(at);
        switch (link.Is) {
        case Kind::Continues:
            at = link.Target;
            break;
        case Kind::Scan:
            *scan = ScanStart(at);
            return std::nullopt;
        case Kind::Cut:
            return Verdict{Check::CutOff};
        default:
            return Verdict{Check::NotAFrame};
        }
    }
    return Verdict{Check::NotAFrame};
}

std::int64_t WholeJpegSplitter::ScanEndOf(std::int64_t from) {
    if (!m_remember) {
        return FindScanEnd(from, m_count + 1);
    }
    // A scan that starts inside the data of a known one ends where it ends.
    const auto known = m_scanEnds.lower_bound(from);
    if (known != m_scanEnds.end() && known->second.From <= from) {
        return known->first;
    }
    const std::int64_t limit = known != m_scanEnds.end() ? known->second.From : m_count + 1;
    const std::int64_t end = FindScanEnd(from, limit);
    if (m_stopped) {
        return m_count;
    }
    if (end < 0) {
        known->second.From = from;
        return known->first;
    }
    const auto [found, added] = m_scanEnds.try_emplace(end, ScanEnd{from, std::nullopt});
    if (!added) {
        found->second.From = std::min(found->second.From, from);
    }
    return end;
}

std::int64_t WholeJpegSplitter::FindScanEnd(std::int64_t from, std::int64_t limit) {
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
            at = ff + 1;
        } else {
            return ff;
        }
    }
}

std::int64_t WholeJpegSplitter::FindStart(std::int64_t from) {
    for (std::int64_t at = from; at + 3 <= m_count;) {
        if (StopSeen()) {
            return m_count;
        }
        const std::span<const unsigned char> bytes = m_payload.At(at, 3);
        const std::size_t i = FirstStartIn(bytes);
        if (i + 2 < bytes.size()) {
            return at + static_cast<std::int64_t>(i);
        }
        at += static_cast<std::int64_t>(bytes.size() - 2);
    }
    return m_count;
}

std::int64_t WholeJpegSplitter::FindMarkerByte(std::int64_t from) {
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
