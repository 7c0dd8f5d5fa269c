/*
 * Takes the median gap between frames as the steady sound size, then follows the frames in order
 * to the first one whose pixel size or following gap breaks the rhythm.
 */
#include "engine/DiskCheckPadding.h"

#include <algorithm>

namespace {

// A chunk of sound "of the steady size": sizes alternate by a byte where the
// sound rate is no whole multiple of the frame rate.
bool Steady(std::int64_t size, std::int64_t steady) {
    return size >= steady - 1 && size <= steady + 1;
}

} // namespace

std::optional<std::int64_t>
PaddingStart(const std::vector<ByteRange>& frames, std::int64_t end, std::int64_t clusterStart,
             const std::function<std::optional<FrameSize>(std::size_t)>& sizeOf,
             const std::function<bool(std::int64_t)>& startsFrame) {
    const std::size_t count = frames.size();
    if (count < 3) {
        return std::nullopt;
    }
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        gaps.push_back(frames[i + 1].Start - frames[i].End);
    }
    std::vector<std::int64_t> sorted = gaps;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    // One odd gap does not move the median: 90, 735, 736, 736 gives 736.
    const std::int64_t steady = sorted[sorted.size() / 2];
    const std::optional<FrameSize> size = sizeOf(0);

    for (std::size_t i = 0; i < count; ++i) {
        if (frames[i].End < clusterStart) {
            continue;
        }
        std::optional<std::int64_t> stop;
        if (sizeOf(i) != size) {
            // The last frame has no gap behind it, so only its size is checked.
            stop = frames[i].Start;
        } else if (i + 1 < count && !Steady(gaps[i], steady)) {
            stop = frames[i].Start;
            // With steady 736 and a frame ending at 10000, a marker is tried at 10735, 10736 and
            // 10737, the first hit winning.
            for (std::int64_t sound = steady - 1; sound <= steady + 1; ++sound) {
                const std::int64_t at = frames[i].End + sound;
                if (sound >= 0 && at < frames[i + 1].Start && startsFrame(at)) {
                    stop = at; // the frame the recording stopped in
                    break;
                }
            }
        }
        if (stop) {
            // The first break decides: a frame that straddles clusterStart and breaks at its own
            // start gives nothing, and later frames are not tried.
            return *stop >= clusterStart && *stop < end ? stop : std::nullopt;
        }
    }
    return std::nullopt;
}
