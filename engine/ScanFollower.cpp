/*
 * Decides whether the data from a frame's first scan leads to an end marker, by alternating
 * between finding where a scan's data ends and stepping over the segments behind it. Results are
 * kept in a map keyed by scan end, so chains that run into the same scan share one search and one
 * verdict. A stop seen during a scan search leaves without recording a verdict.
 */
#include "engine/ScanFollower.h"

#include "engine/JpegMarkers.h"

#include <algorithm>
#include <vector>

using namespace jpeg;
using Kind = SegmentLinks::Kind;

FrameVerdict ScanFollower::Follow(std::int64_t scan, bool remember) {
    const std::int64_t count = m_reader.Count();
    // The scan ends behind this chain share its verdict.
    std::vector<std::int64_t> ends;
    FrameVerdict verdict;
    for (;;) {
        const std::int64_t end = ScanEndOf(scan, remember);
        // A stopped search also returns count, so this must come before the test that takes count
        // for a cut-off frame.
        if (m_reader.Stopped()) {
            return {FrameCheck::Stopped};
        }
        if (remember) {
            if (const std::optional<FrameVerdict>& after = m_scanEnds[end].After) {
                verdict = *after;
                break;
            }
            ends.push_back(end);
        }
        if (end == count) {
            verdict = {FrameCheck::CutOff};
            break;
        }
        // end is the position of the marker's FF and its code lies one byte on: an end marker at
        // 500 makes the frame end at 502.
        const int marker = m_reader.ByteAt(end + 1);
        if (marker == kEndOfImage) {
            verdict = {FrameCheck::Whole, end + 2};
            break;
        }
        if (marker == kStartOfImage) {
            verdict = {FrameCheck::NotAFrame};
            break;
        }
        if (const std::optional<FrameVerdict> broken = RunBetweenScans(end, &scan)) {
            verdict = *broken;
            break;
        }
    }
    if (verdict.Is != FrameCheck::Stopped) {
        // If the chain passed scan ends 500, 900 and 1200, all three get the verdict, and a later
        // start that reaches 900 is answered there.
        for (const std::int64_t end : ends) {
            m_scanEnds[end].After = verdict;
        }
    }
    return verdict;
}

void ScanFollower::ForgetBefore(std::int64_t start) {
    if (!m_scanEnds.empty() && m_scanEnds.begin()->first < start) {
        m_scanEnds.erase(m_scanEnds.begin(), m_scanEnds.lower_bound(start));
    }
}

// The step limit bounds the work on long runs of segments or fill bytes; a run that uses it up
// without reaching a scan is no frame.
std::optional<FrameVerdict> ScanFollower::RunBetweenScans(std::int64_t at, std::int64_t* scan) {
    for (int step = 0; step < kMostStepsBetweenScans; ++step) {
        const SegmentLinks::Link link = m_reader.Step(at);
        switch (link.Is) {
        case Kind::Continues:
            at = link.Target;
            break;
        case Kind::Scan:
            *scan = m_reader.ScanStart(at);
            return std::nullopt;
        case Kind::Cut:
            return FrameVerdict{FrameCheck::CutOff};
        default:
            return FrameVerdict{FrameCheck::NotAFrame};
        }
    }
    return FrameVerdict{FrameCheck::NotAFrame};
}

std::int64_t ScanFollower::ScanEndOf(std::int64_t from, bool remember) {
    const std::int64_t count = m_reader.Count();
    if (!remember) {
        return m_reader.FindScanEnd(from, count + 1);
    }
    // A scan that starts inside the data of a known one ends where it ends.
    const auto known = m_scanEnds.lower_bound(from);
    if (known != m_scanEnds.end() && known->second.From <= from) {
        return known->first;
    }
    // The search need not enter data already searched: with a known scan from 300 to 900, a start
    // at 100 searches only up to 300.
    const std::int64_t limit = known != m_scanEnds.end() ? known->second.From : count + 1;
    const std::int64_t end = m_reader.FindScanEnd(from, limit);
    if (m_reader.Stopped()) {
        return count;
    }
    if (end < 0) {
        // Nothing ended the scan before the known one's data, so both end together. Lowering From
        // lets later starts in between be answered without a search.
        known->second.From = from;
        return known->first;
    }
    const auto [found, added] = m_scanEnds.try_emplace(end, ScanEnd{from, std::nullopt});
    if (!added) {
        found->second.From = std::min(found->second.From, from);
    }
    return end;
}
