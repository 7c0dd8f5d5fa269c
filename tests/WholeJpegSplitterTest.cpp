#include "engine/WholeJpegSplitter.h"
#include "engine/RunPasses.h"

#include "framework/File.h"
#include "moviemaker/MovieBuilder.h"
#include "support/RecordingReporter.h"
#include "support/TempFolder.h"
#include "support/WholeJpegReference.h"

#include <gtest/gtest.h>

#include <random>

// PrintTo(FrameRanges) is FrameSplitterTest's, for both.
void PrintTo(const FrameRanges& r, std::ostream* os);

namespace {

// The splitter's passes over data, streamed from a file through a window of
// windowSize bytes, its headers held to mostHeaderBytes.
std::vector<FrameRanges> Passes(const Bytes& data, std::size_t windowSize,
                                std::int64_t mostHeaderBytes) {
    static const TempFolder folder;
    const std::string path = folder / "payload";
    WriteFile(path, data);
    CFile file(path, CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(data.size());
    PayloadWindow window(file, area, windowSize);
    WholeJpegSplitter splitter(window, nullptr, mostHeaderBytes);
    std::vector<FrameRanges> passes;
    while (const std::optional<FrameRanges> pass = splitter.NextPass()) {
        passes.push_back(*pass);
    }
    return passes;
}

// Segments by marker and body.
Bytes Segment(unsigned char marker, const Bytes& body) {
    const std::size_t length = body.size() + 2;
    return Concat({{0xFF, marker, static_cast<unsigned char>(length >> 8),
                    static_cast<unsigned char>(length)},
                   body});
}
const Bytes kStart = {0xFF, 0xD8};
const Bytes kEnd = {0xFF, 0xD9};
const Bytes kFrameHeader = Segment(0xC0, {8, 0, 48, 0, 64, 1, 1, 0x11, 0}); // SOF0, 64 x 48
const Bytes kScanHeader = Segment(0xDA, {1, 1, 0, 0, 0x3F, 0});
const Bytes kScanData = {1, 2, 3, 0xFF, 0x00, 4};

// A whole image: start, frame header, scan, end.
Bytes Image() {
    return Concat({kStart, kFrameHeader, kScanHeader, kScanData, kEnd});
}

std::vector<FrameRanges> FramesAndSound(std::initializer_list<ByteRange> frames, std::int64_t end) {
    std::vector<FrameRanges> passes;
    std::int64_t at = 0;
    for (const ByteRange& frame : frames) {
        if (passes.empty() && frame.Start > 0) {
            passes.push_back({{}, {0, frame.Start}});
        } else if (!passes.empty()) {
            passes.back().Sound.End = frame.Start;
        }
        passes.push_back({frame, {frame.End, end}});
        at = frame.End;
    }
    (void)at;
    return passes;
}

} // namespace

// The edges of the whole-frame walk, each against what it must give and
// against the plain model that judges every start from scratch.
TEST(WholeJpegSplitter, WalksTheEdgesAsThePlainModelDoes) {
    const Bytes image = Image();
    const auto n = static_cast<std::int64_t>(image.size());
    const Bytes sound = {0x80, 0x81, 0x82, 0x83};
    // A header of APP segments of 60 bytes each, and what follows them.
    const auto longHeader = [&](int segments) {
        Bytes out = kStart;
        for (int i = 0; i < segments; ++i) {
            out = Concat({out, Segment(0xE0, Bytes(56, 0x11))});
        }
        return Concat({out, kFrameHeader, kScanHeader, kScanData, kEnd});
    };
    // Between two scans, count segments and the second scan's header.
    const auto scans = [&](int segments) {
        Bytes between;
        for (int i = 0; i < segments; ++i) {
            between = Concat({between, Segment(0xE0, {})});
        }
        return Concat(
            {kStart, kFrameHeader, kScanHeader, kScanData, between, kScanHeader, kScanData, kEnd});
    };
    // What one start's check leaves for the next: a start that proves no
    // frame first (so that checks remember), then A, whose header runs past
    // its limit (110 bytes: 12 segments of 10 and a frame header, its scan's
    // header at 135), and B inside A's third segment, whose chain merges into
    // A's and whose header ends within its own.
    const Bytes broken = {0xFF, 0xD8, 0xFF, 0x00};
    Bytes chain = Concat({broken, kStart});
    for (int i = 0; i < 12; ++i) {
        chain = Concat(
            {chain, Segment(0xE0, i == 2 ? Bytes{7, 7, 7, 0xFF, 0xD8, 0xFF} : Bytes(6, 0x11))});
    }
    chain = Concat({chain, kFrameHeader, kScanHeader, kScanData, kEnd});
    // B's whole image inside A's first segment; A's scan, behind B's, ends
    // at a start marker: B's scan must not be taken to end where A's does.
    const Bytes nested = Concat(
        {broken, kStart, Segment(0xE1, image), kFrameHeader, kScanHeader, {1, 2, 3}, broken});
    const struct {
        const char* name;
        Bytes data;
        std::int64_t mostHeaderBytes;
        std::vector<FrameRanges> passes;
    } cases[] = {
        {"a start whose chain merges into one followed past another's limit",
         chain,
         110,
         {{{}, {0, 33}}, {{33, 157}, {157, 157}}}},
        {"a scan that starts in front of a known one's data",
         nested,
         4096,
         {{{}, {0, 10}}, {{10, 10 + n}, {10 + n, static_cast<std::int64_t>(nested.size())}}}},
        {"a frame first: no sound in front of it",
         Concat({image, sound}),
         4096,
         {{{0, n}, {n, n + 4}}}},
        {"a start marker in the last three bytes ends the sound there",
         Concat({image, sound, {0xFF, 0xD8, 0xFF}}),
         4096,
         {{{0, n}, {n, n + 4}}}},
        {"a scan without a frame header is no frame",
         Concat({kStart, kScanHeader, kScanData, kEnd, sound, image}), 4096,
         FramesAndSound({{24, 24 + n}}, 24 + n)},
        {"FF D9 where a segment should begin is no frame",
         Concat({kStart,
                 kFrameHeader,
                 {0xFF, 0xD9, 0, 4, 0, 0},
                 kScanHeader,
                 kScanData,
                 kEnd,
                 sound,
                 image}),
         4096, FramesAndSound({{43, 43 + n}}, 43 + n)},
        {"a fill byte in front of a segment is one byte",
         Concat({kStart, {0xFF}, kFrameHeader, kScanHeader, kScanData, kEnd, sound}),
         4096,
         {{{0, n + 1}, {n + 1, n + 5}}}},
        // The scan's header at 2 + 4 * 60 + 13 = 255.
        {"a header within the most bytes", longHeader(4), 256, {{{0, 273}, {273, 273}}}},
        {"a header past the most bytes", longHeader(4), 255, {}},
        {"64 steps between scans", scans(63), 4096, {{{0, 49 + 4 * 63}, {301, 301}}}},
        {"65 steps between scans", scans(64), 4096, {}},
        {"starts passed over with headers too short for a share of their limit",
         Bytes{0,    0,    2,    0,    0,    0xFF, 0x80, 0x80, 0x80, 0x80, 0x80,
               0x80, 0xFF, 0xD8, 0xFF, 0xC0, 0,    0,    0xFF, 0xDC, 0xD9},
         5,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WholeJpegPasses(c.data, static_cast<std::size_t>(c.mostHeaderBytes)), c.passes);
        for (const std::size_t window : {std::size_t{3}, std::size_t{7}, kPayloadWindowSize}) {
            SCOPED_TRACE(window);
            EXPECT_EQ(Passes(c.data, window, c.mostHeaderBytes), c.passes);
        }
    }
}

// Data full of markers, chains of segments with starts inside them, scans
// and cut ones, held to small headers so that every start's chain runs into
// the limit or into another's: what the splitter remembers of one start's
// chain must never change another start's verdict.
TEST(WholeJpegSplitter, AgreesWithThePlainModelOnDataFullOfMarkers) {
    std::mt19937 random(17);
    const std::vector<Bytes> pieces = {
        {0xFF, 0xD8, 0xFF},
        {0xFF, 0xE0, 0x00, 0x05},
        {0xFF, 0xE1, 0x00, 0x0C},
        {0xFF, 0xFF},
        {0xFF, 0xD9},
        {0xFF, 0x00},
        {0xFF, 0xD0},
        kFrameHeader,
        kScanHeader,
        Concat({kStart, kFrameHeader, kScanHeader}), // a frame's start up to its scan
        Concat({{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x12}, kFrameHeader}), // a scan inside it
        Image(),
        {0x12},
        {0x80, 0x81, 0x82},
    };
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 600; ++round) {
        Bytes data;
        const std::size_t length = 40 + static_cast<std::size_t>(round) * 3;
        while (data.size() < length) {
            const Bytes& next = pieces[piece(random)];
            data.insert(data.end(), next.begin(), next.end());
        }
        const std::int64_t mostHeaderBytes = 8 + round % 40;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(Passes(data, 3 + static_cast<std::size_t>(round % 5) * 16, mostHeaderBytes),
                  WholeJpegPasses(data, static_cast<std::size_t>(mostHeaderBytes)));
    }
}

// Longer data of the same kind, through windows smaller than a header may
// be, so that the looks ahead of the checks (for chains, for scan headers)
// move the window under them.
TEST(WholeJpegSplitter, AgreesWithThePlainModelOnLongDataThroughSmallWindows) {
    std::mt19937 random(29);
    const std::vector<Bytes> pieces = {
        {0xFF, 0xD8, 0xFF},
        {0xFF, 0xE0, 0x00, 0x05},
        {0xFF, 0xFF},
        {0xFF, 0xD9},
        Concat({kStart, kFrameHeader, kScanHeader}),
        Image(),
        Bytes(40, 0x80),
        Bytes(300, 0x12),
    };
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 6; ++round) {
        Bytes data;
        while (data.size() < 200'000) {
            const Bytes& next = pieces[piece(random)];
            data.insert(data.end(), next.begin(), next.end());
        }
        const std::int64_t mostHeaderBytes = 64 + round * 16;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(Passes(data, 1000 + static_cast<std::size_t>(round) * 999, mostHeaderBytes),
                  WholeJpegPasses(data, static_cast<std::size_t>(mostHeaderBytes)));
    }
}

// One long chain of segments with a start marker in each (linear to walk, as
// the benchmark shows), then a whole frame: the frame is found behind them.
TEST(WholeJpegSplitter, FindsTheFrameBehindAChainOfSegmentsWithStartsInside) {
    Bytes data;
    for (int i = 0; i < 40000; ++i) {
        data.insert(data.end(), {0xFF, 0xE0, 0x00, 0x05, 0xFF, 0xD8, 0xFF});
    }
    const auto at = static_cast<std::int64_t>(data.size()) + 1;
    data = Concat({data, {0x00}, Image()});
    const auto end = static_cast<std::int64_t>(data.size());
    EXPECT_EQ(Passes(data, kPayloadWindowSize, WholeJpegSplitter::kMostHeaderBytes),
              (std::vector<FrameRanges>{{{}, {0, at}}, {{at, end}, {end, end}}}));
}

// The stop is seen inside a pass: a search that finds no frame in a long
// chain ends with the walk Stopped, not Walked.
TEST(WholeJpegSplitter, SeesAStopInsideAPass) {
    const TempFolder folder;
    Bytes data;
    for (int i = 0; i < 40000; ++i) {
        data.insert(data.end(), {0xFF, 0xE0, 0x00, 0x05, 0xFF, 0xD8, 0xFF});
    }
    WriteFile(folder / "payload", data);
    CFile file(folder / "payload", CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(data.size());
    PayloadWindow window(file, area);
    std::atomic<bool> stop{false};
    WholeJpegSplitter splitter(window, &stop);
    // Raised when the first pass is reported, after the loop last looked.
    class Stopper : public JobReporter {
      public:
        explicit Stopper(std::atomic<bool>& stop) : m_stop(stop) {}
        void ReportPass(int, const std::string&) override { m_stop = true; }

      private:
        std::atomic<bool>& m_stop;
    } stopper(stop);
    EXPECT_EQ(RunPasses(splitter, "m.mov", stopper, &stop, [](const FrameRanges&) { return true; }),
              WalkOutcome::Stopped);
    EXPECT_TRUE(splitter.Stopped());
}
