#pragma once

#include "engine/SegmentReader.h"

#include <cstdint>
#include <map>
#include <optional>

// What the whole-frame search makes of the bytes from a start marker.
enum class FrameCheck { Whole, NotAFrame, CutOff, Stopped };
struct FrameVerdict {
    FrameCheck Is = FrameCheck::NotAFrame;
    std::int64_t End = 0; // behind the end marker of a whole frame
};

// Follows a frame from its first scan to its end marker: each scan's data up
// to the marker behind it, then at most kMostStepsBetweenScans segments and
// fill bytes up to the next scan. Where scans end, and what the frame makes
// of itself from there, is remembered when asked, so that the starts behind
// (whose chains lead into the same scans) never search the same data again.
// The reader must outlive the follower. Throws what the reader throws.
class ScanFollower {
  public:
    // A progressive image has a few tables between its scans.
    static constexpr int kMostStepsBetweenScans = 64;

    explicit ScanFollower(SegmentReader& reader) : m_reader(reader) {}

    // The frame from the scan that starts at scan, its header read. remember:
    // keep what this follow finds, and use what earlier ones kept.
    FrameVerdict Follow(std::int64_t scan, bool remember);
    // Forgets the scans that end in front of start: they are no later start's.
    void ForgetBefore(std::int64_t start);

  private:
    // Where a scan ends (the marker behind its data) and, once known, what
    // the chain makes of the frame from there.
    struct ScanEnd {
        std::int64_t From = 0; // the lowest scan start known to end here
        std::optional<FrameVerdict> After;
    };

    // The segments behind a scan's end marker at at, up to the next scan:
    // the scan's start into *scan, or the verdict.
    std::optional<FrameVerdict> RunBetweenScans(std::int64_t at, std::int64_t* scan);
    // Where the scan's data from from ends (SegmentReader::FindScanEnd), with
    // what earlier scans found when remember.
    std::int64_t ScanEndOf(std::int64_t from, bool remember);

    SegmentReader& m_reader;
    std::map<std::int64_t, ScanEnd> m_scanEnds; // by the end's position
};
