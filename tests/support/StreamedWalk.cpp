#include "StreamedWalk.h"

#include "TempFolder.h"

#include "engine/PayloadWindow.h"
#include "framework/File.h"

Walk StreamedWalk(const Bytes& data, std::size_t windowSize) {
    static const TempFolder folder; // one for the process: walks are many and small
    const std::string path = folder / "payload";
    WriteFile(path, data);
    CFile file(path, CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(data.size());
    PayloadWindow payload(file, area, windowSize);
    FrameSplitter splitter(payload);
    // Report, then pass, while the splitter has more: how the job drives it.
    Walk walk;
    while (splitter.HasMore()) {
        walk.percents.push_back(splitter.ProgressPercent());
        walk.passNumbers.push_back(splitter.PassNumber());
        const auto ranges = splitter.NextPass();
        if (!ranges) {
            break;
        }
        walk.ranges.push_back(*ranges);
    }
    return walk;
}
