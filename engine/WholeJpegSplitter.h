#pragma once

#include "engine/FrameSplitter.h"
#include "engine/PayloadWindow.h"
#include "engine/ScanFollower.h"
#include "engine/SegmentLinks.h"
#include "engine/SegmentReader.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// Walks a movie's payload as its repair must: a range is a frame only when it
// is a whole JPEG image, a start marker FF D8 followed by a chain of
// well-formed segments, each with its length, with a frame header (SOF)
// before the first scan, and the scan's data up to the end marker FF D9
// (between scans, at most kMostStepsBetweenScans segments and fill bytes).
// The header, from the start marker to the first scan's header, lies within
// the first mostHeaderBytes of the frame. Bytes that only look like a start
// (sound near full scale can hold FF D8 FF) stay in the sound around them. A
// frame that the end of the data cuts off is no frame, and it and everything
// behind it are left out: the walk ends with the sound in front of it. (A
// start in the last sound whose bytes claim a segment past the end cannot be
// told from such a frame, and ends the sound there too.)
//
// Each pass yields one frame and the sound behind it up to the next whole
// frame's start (or the end of what is kept); a first pass with an empty
// picture yields the sound in front of the first frame when there is any.
// As in the job's walk (FrameSplitter), a pass follows as long as the last
// frame's end lies inside the data, and the last of them finds nothing, so
// that a reporter counting passes counts the frames alike; data without a
// whole frame yields nothing.
//
// Linear in the bytes searched, whatever they hold: a start with no scan
// header (FF DA) where its header could hold one is no frame, by one look
// for FF DA that the starts behind share; once a start proves no frame, the
// chains of segments its check followed are remembered (SegmentLinks), as
// are where scans end and what follows them, so that no later start follows
// them again (ScanFollower); starts whose chains merge at once into known
// ones are passed over sixteen positions at a time. A raised stop is seen inside a pass too,
// between starts, segments and window loads: the pass then yields nothing
// and Stopped() tells why. The same walker interface as FrameSplitter's, for
// RunPasses. The window must outlive the splitter. Throws what the window
// throws, and CMemoryException when the memory of chains cannot be had.
class WholeJpegSplitter {
  public:
    // Real headers, an Exif segment of 64 KiB with its thumbnail included,
    // take less. At most half the job's window less a segment, so that a
    // check reads inside the window that keeps its start.
    static constexpr std::int64_t kMostHeaderBytes = std::int64_t{96} << 10;
    static constexpr int kMostStepsBetweenScans = ScanFollower::kMostStepsBetweenScans;

    // mostHeaderBytes: 1 to kMostHeaderBytes (tests take less).
    explicit WholeJpegSplitter(PayloadWindow& payload, const std::atomic<bool>* stop = nullptr,
                               std::int64_t mostHeaderBytes = kMostHeaderBytes);

    bool HasMore() const { return !m_done && !m_reader.Stopped() && m_frameEnd < m_count; }
    int ProgressPercent() const { return PercentOf(m_frameEnd, m_count); }
    std::int64_t PassNumber() const { return m_passes + 1; }
    // One pass; nothing when the walk is over or the stop came.
    std::optional<FrameRanges> NextPass();
    // Whether the stop ended the walk.
    bool Stopped() const { return m_reader.Stopped(); }

  private:
    using Check = FrameCheck;
    using Verdict = FrameVerdict;

    // The first whole frame at or after from; nothing when there is none, and
    // m_keptEnd then says where the kept bytes end.
    std::optional<ByteRange> FindWholeFrame(std::int64_t from);
    // Passes over the starts from from on whose chains merge at once into
    // known ones that prove them no frames (the first cut off into
    // *firstCut, unless it holds one): where the first other start lies, or
    // how far it looked (data crafted with a start every few bytes must cost
    // little more a start than a look at it).
    std::int64_t PassOverStarts(std::int64_t from, std::optional<std::int64_t>* firstCut);
    // NotAFrame or CutOff when the start at start, whose six bytes bytes
    // holds, is proven so by its first step and a link or two; nothing
    // otherwise.
    std::optional<Check> QuickCheck(std::int64_t start, const unsigned char* bytes);
    // Whether the start at start is surely no frame, for no scan's header
    // (FF DA) stands where its header could hold one, and its chain cannot
    // reach the data's end before its limit (or a start cut off is found
    // already, which makes one more cut off no matter): a look at bytes alone, shared
    // by the starts that follow (data with a start every few bytes and no
    // scan costs a scan for FF DA). May move the window.
    bool NoScanHeaderFor(std::int64_t start) {
        const std::int64_t from = start + 2;
        const std::int64_t to = start + m_mostHeaderBytes;
        if (from >= m_clearFrom && to <= m_clearTo &&
            (to + kLongestStep <= m_count || m_cutFound)) {
            return true;
        }
        return LookForScanHeader(start);
    }
    bool LookForScanHeader(std::int64_t start);
    // The farthest in front of the data's end a step can run into it: a
    // segment's marker and its longest length.
    static constexpr std::int64_t kLongestStep = 2 + 0xFFFF + 4;
    // Whether the bytes from start (FF D8 FF) are a whole frame.
    Verdict CheckFrame(std::int64_t start);
    // Follows the chain of segments from at, a frame's header whose limit is
    // limit, into m_path: where it ends (a link that Continues when it runs
    // past the limit), or nothing for the stop. *frameHeader: whether a frame
    // header lies on the way.
    std::optional<SegmentLinks::Link> FollowChain(std::int64_t at, std::int64_t limit,
                                                  bool* frameHeader);
    // The fresh steps from at on whose bytes the window holds, up to end:
    // taken without the chain's other business (a crafted chain takes as
    // many as the data has starts). *link is *at's step; both move along.
    void TakeHeldSteps(std::int64_t* at, SegmentLinks::Link* link, std::int64_t end,
                       bool* frameHeader);
    // Links every position of m_path to where its walk ended.
    void Remember(const SegmentLinks::Link& end);

    PayloadWindow& m_payload;
    SegmentReader m_reader;
    ScanFollower m_scans;
    std::int64_t m_mostHeaderBytes;
    std::int64_t m_count;
    std::int64_t m_frameEnd = 0; // behind the last frame yielded
    std::int64_t m_keptEnd = 0;
    std::optional<ByteRange> m_next; // the frame the next pass yields
    bool m_started = false;
    bool m_done = false;
    std::int64_t m_passes = 0;
    // What proven starts leave behind, from the first start that is no frame.
    bool m_remember = false;
    SegmentLinks m_links;
    // A position many chains lead through, and where its link led when last
    // looked at: a place its chain passes.
    std::int64_t m_hub = -1;
    std::int64_t m_hubLeadsTo = 0;
    // Whether this search for a frame found a start cut off.
    bool m_cutFound = false;
    // No FF DA begins in [m_clearFrom, m_clearTo).
    std::int64_t m_clearFrom = 0;
    std::int64_t m_clearTo = 0;
    // The positions one check passed.
    struct Passed {
        std::int64_t Position = 0;
        bool FrameHeader = false; // its step holds a frame header
        bool Fresh = false;       // it had no link yet
    };
    std::vector<Passed> m_path;
    int m_stepped = 0; // the steps among them taken, not followed by a link
};
