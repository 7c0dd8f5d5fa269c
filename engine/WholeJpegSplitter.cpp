#include "engine/WholeJpegSplitter.h"

#include "engine/ByteBlocks.h"
#include "engine/JpegMarkers.h"
#include "engine/SegmentStep.h"

#include <algorithm>
#include <bit>

namespace {

using namespace jpeg;
using Kind = SegmentLinks::Kind;

// How far a check that follows a chain of segments goes on past its own
// limit, as a share of it, so that the starts behind it, whose limits lie a
// little further, find the chain followed that far and need not take a step
// each: 16 KiB for the usual limit, within half the job's window.
constexpr std::int64_t kFollowFurtherShare = 6;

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

// One bit for each of the sixteen positions from block on where bytes holds
// FF D8 FF, the lowest for block; positions at or behind usable may be set
// or not, as comes cheaper.
inline std::uint32_t StartBits(std::span<const unsigned char> bytes, std::size_t block,
                               std::size_t usable) {
    const unsigned char* data = bytes.data();
    if (block + kBlock + 2 <= bytes.size()) {
        return LaneBits((LoadBlock(data + block) == kMarker) &
                        (LoadBlock(data + block + 1) == kStartOfImage) &
                        (LoadBlock(data + block + 2) == kMarker));
    }
    std::uint32_t starts = 0;
    for (std::size_t i = block; i < usable; ++i) {
        if (data[i] == kMarker && data[i + 1] == kStartOfImage && data[i + 2] == kMarker) {
            starts |= std::uint32_t{1} << (i - block);
        }
    }
    return starts;
}

} // namespace

WholeJpegSplitter::WholeJpegSplitter(PayloadWindow& payload, const std::atomic<bool>* stop,
                                     std::int64_t mostHeaderBytes)
    : m_payload(payload), m_reader(payload, stop), m_scans(m_reader),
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
    if (m_reader.Stopped()) {
        m_done = true;
        return std::nullopt;
    }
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
    m_cutFound = false;
    for (std::int64_t at = from;;) {
        if (m_remember) {
            at = PassOverStarts(at, &firstCut);
        }
        m_cutFound = firstCut.has_value();
        const std::int64_t start = m_reader.FindStart(at);
        if (m_reader.Stopped()) {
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
    while (at + static_cast<std::int64_t>(kLooked) <= m_count && !m_reader.LookAtStop()) {
        m_payload.KeepFrom(at);
        const std::span<const unsigned char> bytes = m_payload.At(at, 3);
        if (bytes.size() < kLooked) {
            return at;
        }
        // A share of the window at a time: the checks' looks ahead (their
        // limit and a little further) then stay inside the window that
        // keeps the first of them. One start at least, for headers too short
        // to have a share.
        const std::size_t usable =
            std::min(bytes.size() - (kLooked - 1),
                     std::max<std::size_t>(
                         1, static_cast<std::size_t>(m_mostHeaderBytes / kFollowFurtherShare)));
        const unsigned char* data = bytes.data();
        for (std::size_t block = 0; block < usable; block += kBlock) {
            for (std::uint32_t starts = StartBits(bytes, block, usable); starts != 0;
                 starts &= starts - 1) {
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
    m_scans.ForgetBefore(start);
    std::int64_t at = start + 2;
    if (m_remember) {
        // The start marker's last byte followed by a fill byte: the chain
        // goes on behind it, as it does for most starts in crafted data.
        const std::span<const unsigned char> behind = m_payload.At(at, 2);
        if (behind.size() >= 2 && behind[1] == kMarker) {
            ++at;
        }
    }
    const std::int64_t limit = start + m_mostHeaderBytes;
    bool frameHeader = false;
    const std::optional<SegmentLinks::Link> end = FollowChain(at, limit, &frameHeader);
    if (!end) {
        return {Check::Stopped};
    }
    Remember(*end);
    if (end->Is == Kind::Continues || end->Target >= limit) {
        return {Check::NotAFrame};
    }
    switch (end->Is) {
    case Kind::Cut:
        return {Check::CutOff};
    case Kind::Scan:
        return frameHeader ? m_scans.Follow(m_reader.ScanStart(end->Target), m_remember)
                           : Verdict{Check::NotAFrame};
    default:
        return {Check::NotAFrame};
    }
}

std::optional<SegmentLinks::Link>
WholeJpegSplitter::FollowChain(std::int64_t at, std::int64_t limit, bool* frameHeader) {
    // Past limit the verdict is known; a chain is followed further only
    // where this check takes the steps near it, for the starts behind.
    const std::int64_t further = m_remember ? m_mostHeaderBytes / kFollowFurtherShare : 0;
    bool extending = false;
    m_path.clear();
    m_stepped = 0;
    for (;;) {
        if (at >= limit + further) {
            return SegmentLinks::Link{Kind::Continues, at, false}; // longer than a frame's
        }
        if (m_reader.StopSeen()) {
            return std::nullopt;
        }
        SegmentLinks::Link link = m_links.At(at);
        const bool fresh = link.Is == Kind::None;
        if (fresh) {
            if (at >= limit && !extending) {
                return SegmentLinks::Link{Kind::Continues, at, false};
            }
            extending = extending || at >= limit - further;
            link = m_reader.Step(at);
            ++m_stepped;
            if (extending) {
                TakeHeldSteps(&at, &link, limit + further, frameHeader);
            }
        }
        if (m_remember) {
            m_path.push_back({at, link.FrameHeader, fresh});
        }
        *frameHeader = *frameHeader || link.FrameHeader;
        if (link.Is != Kind::Continues) {
            return link;
        }
        at = link.Target;
    }
}

void WholeJpegSplitter::TakeHeldSteps(std::int64_t* at, SegmentLinks::Link* link, std::int64_t end,
                                      bool* frameHeader) {
    const std::span<const unsigned char> held = m_payload.At(*at, 1);
    const std::int64_t heldAt = *at;
    const std::int64_t heldEnd = *at + static_cast<std::int64_t>(held.size());
    while (link->Is == Kind::Continues && link->Target + 4 <= heldEnd && link->Target < end &&
           !m_links.Known(link->Target)) {
        m_path.push_back({*at, link->FrameHeader, true});
        *frameHeader = *frameHeader || link->FrameHeader;
        *at = link->Target;
        *link = StepOver(held.data() + (*at - heldAt), *at, m_count);
        ++m_stepped;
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
