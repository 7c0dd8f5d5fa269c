#include "engine/FrameSplitter.h"

#include "moviemaker/MovieBuilder.h"
#include "support/LiteralWalk.h"
#include "support/StreamedWalk.h"

#include <gtest/gtest.h>

#include <random>

void PrintTo(const FrameRanges& r, std::ostream* os) {
    *os << "{[" << r.Picture.Start << "," << r.Picture.End << ") [" << r.Sound.Start << ","
        << r.Sound.End << ")}";
}

TEST(FrameSplitter, WalksTheCasesOfUnusualData) {
    const Bytes f1 = Frame(4, 0x01); // 10 bytes
    const Bytes f2 = Frame(2, 0x02); // 8 bytes
    const Bytes s1 = Sound(5, 0x80);
    const Bytes s2 = Sound(7, 0x81);
    const struct {
        const char* name;
        Bytes data;
        std::vector<FrameRanges> ranges;
        std::vector<int> percents;
    } cases[] = {
        {"typical two frames",
         Concat({f1, s1, f2, s2}),
         {{{0, 10}, {10, 15}}, {{15, 23}, {23, 30}}},
         {0, 26, 70}},
        {"three leading bytes: first frame twice",
         Concat({Sound(3, 0x7F), f1, s1}),
         {{{3, 13}, {13, 3}}, {{3, 13}, {13, 18}}},
         {0, 61, 61}},
        {"end marker before the first frame",
         Concat({{0x00, 0xFF, 0xD9, 0x05}, f1, s1}),
         {{{4, 3}, {3, 4}}, {{4, 14}, {14, 19}}},
         {0, 5, 63}},
        {"embedded start marker",
         Concat({{0xFF, 0xD8, 0xFF, 0xE0, 0x09}, f1, s1}),
         {{{0, 15}, {15, 5}}, {{5, 15}, {15, 20}}},
         {0, 65, 65}},
        {"end marker missing in the last frame",
         Concat({f1, s1, {0xFF, 0xD8, 0xFF, 0x00}}),
         {{{0, 10}, {10, 15}}},
         {0, 42}},
        {"frames back to back",
         Concat({f1, f2}),
         {{{0, 10}, {10, 10}}, {{10, 18}, {18, 18}}},
         {0, 44, 88}},
        {"markers cut by the end",
         Concat({f1, {0x00, 0xFF, 0xD8}}),
         {{{0, 10}, {10, 13}}},
         {0, 61}},
        {"FF D8 without FF behind", {0xFF, 0xD8, 0x00, 0xFF, 0xD9}, {}, {0}},
        {"no end marker", {0xFF, 0xD8, 0xFF, 0x00, 0x00}, {}, {0}},
        {"empty data", {}, {}, {}},
    };
    // The smallest windows put every marker across a window's edge.
    for (const std::size_t window :
         {std::size_t{3}, std::size_t{4}, std::size_t{5}, kPayloadWindowSize}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            const Walk walk = StreamedWalk(c.data, window);
            EXPECT_EQ(walk.ranges, c.ranges);
            EXPECT_EQ(walk.percents, c.percents);
            ASSERT_EQ(walk.passNumbers.size(), c.percents.size());
            for (std::size_t i = 0; i < walk.passNumbers.size(); ++i) {
                EXPECT_EQ(walk.passNumbers[i], static_cast<std::int64_t>(i) + 1);
            }
        }
    }
}

TEST(FrameSplitter, MatchesTheLiteralWalkOnRandomData) {
    const struct {
        const char* name;
        std::vector<unsigned char> alphabet;
        std::vector<double> weights;
        int largest;
        std::size_t smallestWindow;
        std::size_t largestWindow;
    } cases[] = {
        // Every pairing of start and end markers, including those where the
        // previous end marker is reused; windows of 3 to 12 bytes put
        // markers across an edge at every offset.
        {"marker-dense", {0xFF, 0xD8, 0xD9, 0x00}, {1, 1, 1, 1}, 80, 3, 12},
        // Markers far apart among near-misses (FF 00, FF D0, FF FF, a lone
        // D8 or D9), in payloads and windows long enough for the scan's
        // steps of many bytes, so that markers fall on every byte of a step
        // and across the step's end and the window's.
        {"markers far apart",
         {0x00, 0x41, 0xFF, 0xD0, 0xD8, 0xD9},
         {40, 40, 12, 6, 3, 3},
         700,
         3,
         160},
    };
    std::mt19937 random(1234);
    for (const auto& c : cases) {
        std::discrete_distribution<std::size_t> pick(c.weights.begin(), c.weights.end());
        std::uniform_int_distribution<int> size(0, c.largest);
        std::uniform_int_distribution<std::size_t> window(c.smallestWindow, c.largestWindow);
        for (int round = 0; round < 5000; ++round) {
            Bytes data(static_cast<std::size_t>(size(random)));
            for (auto& byte : data) {
                byte = c.alphabet[pick(random)];
            }
            const std::size_t windowSize = window(random);
            const Walk literal = LiteralWalk(data);
            ASSERT_EQ(StreamedWalk(data, windowSize), literal)
                << c.name << ", round " << round << ", window " << windowSize;
            if (data.size() > 100 && round % 10 == 0) {
                ASSERT_EQ(StreamedWalk(data), literal) << c.name << ", round " << round;
            }
        }
    }
}

TEST(FrameSplitter, RunOfStartMarkersBeforeOneEndMarker) {
    // Searched literally this payload rescans the distant end marker from
    // every start marker; the ranges must still be the literal ones.
    constexpr int kMarkers = 20000;
    Bytes data;
    for (int i = 0; i < kMarkers; ++i) {
        data.insert(data.end(), {0xFF, 0xD8, 0xFF});
    }
    data.insert(data.end(), {0xFF, 0xD9});
    const std::int64_t end = 3 * kMarkers;

    // One window holds them all; one of a page makes the search for the next
    // start come back far behind the end marker.
    const Walk walk = StreamedWalk(data);
    ASSERT_EQ(StreamedWalk(data, 4096), walk);
    ASSERT_EQ(walk.ranges.size(), static_cast<std::size_t>(kMarkers));
    for (int k = 0; k < kMarkers; ++k) {
        const std::int64_t next = k + 1 < kMarkers ? 3 * (k + 1) : end + 2;
        ASSERT_EQ(walk.ranges[k].Picture, (ByteRange{3 * k, end + 2})) << k;
        ASSERT_EQ(walk.ranges[k].Sound, (ByteRange{end + 2, next})) << k;
    }
    EXPECT_EQ(walk.passNumbers.back(), kMarkers + 1);
}

TEST(FrameSplitter, PercentOfTruncatesWithoutOverflow) {
    const struct {
        std::int64_t position;
        std::int64_t count;
        int expected;
    } cases[] = {
        {0, 1000, 0},
        {9, 1000, 0},
        {998, 1000, 99},
        {299'999'998, 300'000'000, 99},
        {21'474'837, 30'000'000, 71},       // 100 * E no longer fits in 32 bits
        {2'147'483'653, 4'294'967'287, 50}, // positions beyond 2^31
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentOf(c.position, c.count), c.expected) << c.position << " of " << c.count;
    }
}
