// The repair's walk over an arbitrary payload, streamed from a file through a
// window of a size the input chooses (3 bytes up), pass by pass: every frame
// a whole JPEG image from FF D8 FF to FF D9, the ranges one after another
// from the data's start, and the whole walk equal to the plain model that
// judges every start from scratch (tests/support/WholeJpegReference).

#include "FuzzCheck.h"

#include "engine/WholeJpegSplitter.h"
#include "framework/File.h"
#include "support/TempFolder.h"
#include "support/WholeJpegReference.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempFolder folder;
    static const std::string path = folder / "payload";
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the window and how long a header may be (short
    // ones make every start's chain run into its limit or another's, and
    // what the splitter remembers of them count); the rest is the payload.
    const std::size_t windowSize = 3 + data[0] % 64;
    const std::int64_t mostHeaderBytes = data[0] < 128 ? 4 + data[0] % 60 : 4096;
    const Bytes payload(data + 1, data + size);
    const auto count = static_cast<std::int64_t>(payload.size());
    WriteFile(path, payload);
    CFile file(path, CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = count;
    PayloadWindow window(file, area, windowSize);

    WholeJpegSplitter splitter(window, nullptr, mostHeaderBytes);
    std::vector<FrameRanges> passes;
    std::int64_t at = 0; // behind the last range
    int percent = 0;
    while (splitter.HasMore()) {
        FUZZ_CHECK(splitter.PassNumber() == static_cast<std::int64_t>(passes.size()) + 1);
        FUZZ_CHECK(splitter.ProgressPercent() >= percent && splitter.ProgressPercent() <= 99);
        percent = splitter.ProgressPercent();
        const std::optional<FrameRanges> ranges = splitter.NextPass();
        if (!ranges) {
            // The last pass finds nothing, and ends the walk.
            FUZZ_CHECK(!splitter.HasMore());
            break;
        }
        const ByteRange& picture = ranges->Picture;
        const ByteRange& sound = ranges->Sound;
        if (!picture.IsEmpty()) {
            FUZZ_CHECK(picture.Start == at && picture.End <= count && picture.Size() >= 6);
            const auto p = payload.begin() + picture.Start;
            FUZZ_CHECK(p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF);
            FUZZ_CHECK(p[picture.Size() - 2] == 0xFF && p[picture.Size() - 1] == 0xD9);
            at = picture.End;
        } else {
            FUZZ_CHECK(passes.empty()); // only the first pass has no frame
        }
        FUZZ_CHECK(sound.Start == at && sound.End >= at && sound.End <= count);
        at = sound.End;
        passes.push_back(*ranges);
    }
    FUZZ_CHECK(!splitter.NextPass());
    FUZZ_CHECK(passes == WholeJpegPasses(payload, static_cast<std::size_t>(mostHeaderBytes)));
    return 0;
}
