#include "LiteralWalk.h"

#include "TempFolder.h"

#include "engine/PayloadWindow.h"
#include "framework/File.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// Report, then pass, while the splitter has more: how the job drives it.
template <typename Splitter> Walk Drive(Splitter& splitter) {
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

// The engine's walk as it was over a payload held whole in memory.
class BufferSplitter {
  public:
    explicit BufferSplitter(const Bytes& data)
        : m_bytes(data.data()), m_count(static_cast<std::int64_t>(data.size())) {}

    bool HasMore() const { return m_end < m_count; }
    int ProgressPercent() const { return PercentOf(m_end, m_count); }
    std::int64_t PassNumber() const { return m_passes + 1; }

    std::optional<FrameRanges> NextPass() {
        const std::int64_t notFound = m_count + 1;
        const std::int64_t start = FindEndAndStart(m_position, false).second;
        std::int64_t next = notFound;
        if (m_end < m_position + 1) {
            std::tie(m_end, next) = FindEndAndStart(m_position + 1, true);
        } else {
            next = FindEndAndStart(m_position + 1, false).second;
        }
        if (start == notFound || m_end == notFound) {
            return std::nullopt;
        }
        FrameRanges ranges;
        ranges.Picture = {start, m_end + 2};
        ranges.Sound = {m_end + 2, next == notFound ? m_count : next};
        m_position = next;
        ++m_passes;
        return ranges;
    }

  private:
    std::pair<std::int64_t, std::int64_t> FindEndAndStart(std::int64_t from, bool wantEnd) const {
        const std::int64_t notFound = m_count + 1;
        std::int64_t end = wantEnd ? notFound : 0;
        std::int64_t start = notFound;
        const unsigned char* at = m_bytes + std::min(from, m_count);
        const unsigned char* const stop = m_bytes + m_count;
        while (at < stop && (end == notFound || start == notFound)) {
            const void* hit = std::memchr(at, 0xFF, static_cast<std::size_t>(stop - at));
            if (hit == nullptr) {
                break;
            }
            at = static_cast<const unsigned char*>(hit);
            const std::int64_t position = at - m_bytes;
            if (end == notFound && stop - at >= 2 && at[1] == 0xD9) {
                end = position;
            }
            if (start == notFound && stop - at >= 3 && at[1] == 0xD8 && at[2] == 0xFF) {
                start = position;
            }
            ++at;
        }
        return {wantEnd ? end : notFound, start};
    }

    const unsigned char* m_bytes;
    std::int64_t m_count;
    std::int64_t m_position = 0;
    std::int64_t m_end = 0;
    std::int64_t m_passes = 0;
};

} // namespace

Walk StreamedWalk(const Bytes& data, std::size_t windowSize) {
    static const TempFolder folder; // one for the process: walks are many and small
    const std::string path = folder / "payload";
    WriteFile(path, data);
    CFile file(path, CFile::modeRead);
    DataArea area;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(data.size());
    PayloadWindow payload(file, area, windowSize);
    FrameSplitter splitter(payload);
    return Drive(splitter);
}

Walk BufferWalk(const Bytes& data) {
    BufferSplitter splitter(data);
    return Drive(splitter);
}

Walk LiteralWalk(const Bytes& data) {
    const auto count = static_cast<std::int64_t>(data.size());
    const auto find = [&](const Bytes& pattern, std::int64_t from) {
        for (std::int64_t i = from; i + static_cast<std::int64_t>(pattern.size()) <= count; ++i) {
            if (std::equal(pattern.begin(), pattern.end(), data.begin() + i)) {
                return i;
            }
        }
        return count + 1;
    };
    const Bytes startMarker = {0xFF, 0xD8, 0xFF};
    const Bytes endMarker = {0xFF, 0xD9};
    Walk walk;
    std::int64_t p = 0;
    std::int64_t e = 0;
    while (e < count) {
        walk.percents.push_back(static_cast<int>(100.0 * static_cast<double>(e) / count));
        walk.passNumbers.push_back(static_cast<std::int64_t>(walk.ranges.size()) + 1);
        const std::int64_t s = find(startMarker, p);
        e = find(endMarker, p + 1);
        if (s == count + 1 || e == count + 1) {
            break;
        }
        const std::int64_t n = find(startMarker, p + 1);
        walk.ranges.push_back({{s, e + 2}, {e + 2, n == count + 1 ? count : n}});
        p = n;
    }
    return walk;
}
