// The splitter's walk over an arbitrary payload, streamed from a file through
// a window of a size the input chooses (3 bytes up), driven as the job drives
// it. Every pass must keep the walk's invariants, and the whole walk must
// equal the literal search, which keeps no state between passes.

#include "FuzzCheck.h"

#include "engine/FrameSplitter.h"
#include "framework/File.h"
#include "support/LiteralWalk.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>

namespace {

bool HasAt(const Bytes& data, std::int64_t position, std::initializer_list<unsigned char> bytes) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (position < 0 || position + size > static_cast<std::int64_t>(data.size())) {
        return false;
    }
    return std::equal(bytes.begin(), bytes.end(), data.begin() + position);
}

bool Inside(const ByteRange& range, std::int64_t count) {
    return range.Start >= 0 && range.Start <= count && range.End >= 0 && range.End <= count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "payload";
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the window; the rest is the payload.
    const std::size_t windowSize = 3 + data[0] % 64;
    const Bytes payload(data + 1, data + size);
    const auto count = static_cast<std::int64_t>(payload.size());
    WriteFile(path, payload);
    CFile file(path, CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = count;
    PayloadWindow window(file, area, windowSize);

    Walk walk;
    FrameSplitter splitter(window);
    std::int64_t scan = 0; // P: where the next pass searches from
    bool ended = false;
    while (splitter.HasMore()) {
        const int percent = splitter.ProgressPercent();
        FUZZ_CHECK(percent >= 0 && percent <= 99);
        FUZZ_CHECK(walk.percents.empty() ? percent == 0 : percent >= walk.percents.back());
        FUZZ_CHECK(splitter.PassNumber() == static_cast<std::int64_t>(walk.ranges.size()) + 1);
        walk.percents.push_back(percent);
        walk.passNumbers.push_back(splitter.PassNumber());

        const std::optional<FrameRanges> ranges = splitter.NextPass();
        if (!ranges) {
            ended = true;
            break;
        }
        const ByteRange& picture = ranges->Picture;
        const ByteRange& sound = ranges->Sound;
        FUZZ_CHECK(Inside(picture, count) && Inside(sound, count));
        // The picture runs from a start marker through an end marker (empty
        // when the end marker lies in front of the start marker), and the
        // sound from behind that end marker up to the next start marker or
        // the end of the data.
        FUZZ_CHECK(HasAt(payload, picture.Start, {0xFF, 0xD8, 0xFF}));
        FUZZ_CHECK(HasAt(payload, picture.End - 2, {0xFF, 0xD9}));
        FUZZ_CHECK(sound.Start == picture.End);
        FUZZ_CHECK(sound.End == count || HasAt(payload, sound.End, {0xFF, 0xD8, 0xFF}));
        // A start marker can never lie at the last two positions, so the next
        // P is the sound's end when a frame follows and Count + 1 otherwise.
        const std::int64_t next = sound.End < count ? sound.End : count + 1;
        FUZZ_CHECK(next > scan);
        scan = next;
        walk.ranges.push_back(*ranges);
    }
    // n passes with ranges make n + 1 reports; empty data makes none.
    FUZZ_CHECK(ended == (count > 0));
    FUZZ_CHECK(walk.percents.size() == (count == 0 ? 0 : walk.ranges.size() + 1));

    const Walk literal = LiteralWalk(payload);
    FUZZ_CHECK(walk.ranges == literal.ranges);
    FUZZ_CHECK(walk.percents == literal.percents);
    FUZZ_CHECK(walk.passNumbers == literal.passNumbers);
    return 0;
}
