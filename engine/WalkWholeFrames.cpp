#include "engine/WalkWholeFrames.h"

#include "engine/AtomReader.h"
#include "engine/PayloadWindow.h"
#include "engine/WholeJpegSplitter.h"

#include <algorithm>

namespace {

// A window only for finding the first frame of a neighbouring movie.
constexpr std::size_t kFirstFrameWindow = std::size_t{64} << 10;

// The top-level movie atoms that lie wholly in front of the media data's
// header at end.
std::vector<std::uint64_t> IndexesInFront(CFile& movie, std::uint64_t end) {
    std::vector<std::uint64_t> found;
    AtomReader reader(movie);
    reader.Children(0, end, [&](const Atom& atom) {
        if (atom.Is("moov")) {
            found.push_back(atom.Start);
        }
        return false;
    });
    return found;
}

std::optional<FrameSize> SizeOf(CFile& movie, const DataArea& area, const ByteRange& frame) {
    return JpegFrameSize(movie, area.Offset + static_cast<std::uint64_t>(frame.Start),
                         static_cast<std::uint64_t>(frame.Size()));
}

} // namespace

std::int64_t WholeFrameWalk::End() const {
    std::int64_t end = 0;
    if (!Frames.empty()) {
        end = Frames.back().End;
    }
    if (!SoundChunks.empty()) {
        end = std::max(end, SoundChunks.back().End);
    }
    return end;
}

WalkOutcome WalkWholeFrames(OpenedMovie& movie, const std::string& displayName,
                            JobReporter& reporter, const std::atomic<bool>* stop,
                            WholeFrameWalk* walk) {
    WholeFrameWalk found;
    found.Area = movie.Area;
    PayloadWindow payload(movie.File, movie.Area);
    WholeJpegSplitter splitter(payload);
    const WalkOutcome walked =
        RunPasses(splitter, displayName, reporter, stop, [&](const FrameRanges& ranges) {
            if (!ranges.Picture.IsEmpty()) {
                found.Frames.push_back(ranges.Picture);
            }
            if (!ranges.Sound.IsEmpty()) {
                found.SoundChunks.push_back(ranges.Sound);
            }
            return true;
        });
    if (walked == WalkOutcome::Stopped) {
        return walked;
    }
    if (!found.Frames.empty()) {
        found.Size = SizeOf(movie.File, movie.Area, found.Frames.front());
    }
    found.Description = ReadMovieDescription(movie.File);
    found.OldIndexes = IndexesInFront(movie.File, movie.Area.Offset - movie.Area.HeaderSize);
    *walk = std::move(found);
    return WalkOutcome::Walked;
}

std::string RepairRefusal(const WholeFrameWalk& walk) {
    if (walk.Frames.empty()) {
        return "no whole frame found; there is nothing to repair.";
    }
    if (!walk.Size) {
        return "the first frame's JPEG header gives no size; nothing was written.";
    }
    return {};
}

std::optional<FrameSize> FirstWholeFrameSize(OpenedMovie& movie) {
    PayloadWindow payload(movie.File, movie.Area, kFirstFrameWindow);
    WholeJpegSplitter splitter(payload);
    while (const std::optional<FrameRanges> ranges = splitter.NextPass()) {
        if (!ranges->Picture.IsEmpty()) {
            return SizeOf(movie.File, movie.Area, ranges->Picture);
        }
    }
    return std::nullopt;
}
