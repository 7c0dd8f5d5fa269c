/*
 * Walks a movie's media data for whole JPEG frames and the sound around them, and gathers what a
 * repair needs. FindMediaData places the data, then a splitter's passes fill a local walk. Its end
 * is trimmed at an old index or the claimed end, then at padding, before the size, description and
 * old indexes are read. Frames and sound are payload positions, so Area.Offset is added to reach
 * file bytes. The caller's walk is written only when the outcome is Walked.
 */
#include "engine/WalkWholeFrames.h"

#include "engine/AtomReader.h"
#include "engine/CountText.h"
#include "engine/DiskCheckPadding.h"
#include "engine/FindMediaData.h"
#include "engine/PayloadWindow.h"
#include "engine/WholeJpegSplitter.h"
#include "framework/File.h"

#include <algorithm>

namespace {

// The top-level movie atoms that lie wholly in front of end.
std::vector<OldIndex> IndexesInFront(CFile& movie, std::uint64_t end) {
    std::vector<OldIndex> found;
    AtomReader reader(movie);
    reader.Children(0, end, [&](const Atom& atom) {
        if (atom.Is("moov")) {
            // An atom's plain header takes 8 bytes, so the flag marks a longer one, as with a
            // 64-bit size.
            found.push_back({atom.Start, atom.End, atom.Body - atom.Start > 8});
        }
        return false;
    });
    return found;
}

std::optional<FrameSize> SizeOf(CFile& movie, const DataArea& area, const ByteRange& frame) {
    return JpegFrameSize(movie, area.Offset + static_cast<std::uint64_t>(frame.Start),
                         static_cast<std::uint64_t>(frame.Size()));
}

// Leaves out of the walk everything from payload position end on.
void EndAt(WholeFrameWalk& walk, std::int64_t end) {
    // A frame that crosses end goes entirely, since part of a JPEG is no whole frame; one that
    // stops exactly at end stays.
    std::erase_if(walk.Frames, [&](const ByteRange& frame) { return frame.End > end; });
    std::erase_if(walk.SoundChunks, [&](const ByteRange& sound) { return sound.Start >= end; });
    // Sound can be cut at a byte: with end 100, a chunk 90 to 130 becomes 90 to 100. Shortening
    // only the last chunk relies on the chunks being in ascending order.
    if (!walk.SoundChunks.empty()) {
        walk.SoundChunks.back().End = std::min(walk.SoundChunks.back().End, end);
    }
}

// The payload position behind the last frame, or 0.
std::int64_t BehindFrames(const WholeFrameWalk& walk) {
    return walk.Frames.empty() ? 0 : walk.Frames.back().End;
}

// Where the media data's end is unsure, ends the walk at an old index that
// lies behind its frames, or else where the atom's size says.
void EndAtOldIndex(CFile& movie, const MediaDataPlace& place, WholeFrameWalk& found) {
    // Without a frame there is no position from which to look for an index.
    if (place.EndUnsure.empty() || found.Frames.empty()) {
        return;
    }
    const std::uint64_t offset = place.Area.Offset;
    const std::optional<std::uint64_t> index =
        OldIndexBehind(movie, offset + static_cast<std::uint64_t>(BehindFrames(found)));
    if (index) {
        EndAt(found, static_cast<std::int64_t>(*index - offset));
        found.Notes.push_back(place.EndUnsure +
                              "; the media data was taken up to the old index behind its "
                              "frames, at byte " +
                              std::to_string(*index) + ".");
    } else if (place.ClaimedEnd) {
        EndAt(found, static_cast<std::int64_t>(*place.ClaimedEnd - offset));
    }
}

// Leaves out the frames and sound of a disk check's padding: bytes that break
// the movie's rhythm in the file's last 32 KiB cluster.
void LeaveOutDiskCheckPadding(CFile& movie, const DataArea& area, WholeFrameWalk& found) {
    const std::uint64_t offset = area.Offset;
    const std::uint64_t length = movie.GetLength();
    // Length 0 would pass the remainder test; the first test stops it and keeps the subtraction
    // below from wrapping.
    if (length < kSavedCluster || length % kSavedCluster != 0) {
        return;
    }
    // Signed, because the media data may begin inside the last cluster: length 65536 and offset
    // 40000 give -7232.
    const std::int64_t clusterStart =
        static_cast<std::int64_t>(length - kSavedCluster) - static_cast<std::int64_t>(offset);
    const std::optional<std::int64_t> padding = PaddingStart(
        found.Frames, found.End(), clusterStart,
        [&](std::size_t i) { return SizeOf(movie, area, found.Frames[i]); },
        [&](std::int64_t at) {
            // A short read near the end of the file counts as no frame start.
            unsigned char bytes[3] = {};
            return movie.ReadAt(offset + static_cast<std::uint64_t>(at), bytes, 3) == 3 &&
                   bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
        });
    if (!padding) {
        return;
    }
    EndAt(found, *padding);
    // Counted to the end of the file, not of the walk: length 65536, offset 100 and padding at
    // 60000 leave out 5436 bytes, from byte 60100.
    const std::uint64_t leftOut = length - offset - static_cast<std::uint64_t>(*padding);
    found.Notes.push_back(
        "its last " + CountText(static_cast<long long>(leftOut), "byte", "bytes") + ", from byte " +
        std::to_string(offset + static_cast<std::uint64_t>(*padding)) +
        ", break the movie's rhythm in the file's last 32 KiB cluster: a disk "
        "check's padding, left out.");
}

} // namespace

std::int64_t WholeFrameWalk::End() const {
    std::int64_t end = 0;
    if (!Frames.empty()) {
        end = Frames.back().End;
    }
    // Either list may reach further, as sound can follow the last frame; with both empty the end
    // is 0.
    if (!SoundChunks.empty()) {
        end = std::max(end, SoundChunks.back().End);
    }
    return end;
}

WalkOutcome WalkWholeFrames(CFile& movie, const std::string& displayName, JobReporter& reporter,
                            const std::atomic<bool>* stop, WholeFrameWalk* walk) {
    const MediaDataSearch search = FindMediaData(movie, stop);
    switch (search.Is) {
    case MediaDataFound::Stopped:
        return WalkOutcome::Stopped;
    case MediaDataFound::NotCameraMovie:
        return WalkOutcome::NotCameraMovie;
    case MediaDataFound::NoWholeFrame:
        *walk = WholeFrameWalk{};
        return WalkOutcome::Walked;
    case MediaDataFound::Found:
        break;
    }
    const MediaDataPlace& place = search.Place;
    WholeFrameWalk found;
    found.Area = place.Area;
    found.Front = place.Front;
    found.NewV = place.NewV;
    found.Notes = place.Notes;
    PayloadWindow payload(movie, place.Area);
    WholeJpegSplitter splitter(payload, stop);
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

    // The index cut comes first, so that the padding check judges only the frames and the end that
    // remain.
    EndAtOldIndex(movie, place, found);
    LeaveOutDiskCheckPadding(movie, place.Area, found);

    // Read after both cuts, which may have removed frames.
    if (!found.Frames.empty()) {
        found.Size = SizeOf(movie, place.Area, found.Frames.front());
    }
    found.Description = ReadMovieDescription(movie);
    if (found.Front > 0) {
        found.OldIndexes = IndexesInFront(movie, found.Front);
    }
    *walk = std::move(found);
    return WalkOutcome::Walked;
}

std::string RepairRefusal(const WholeFrameWalk& walk) {
    // Tested before the size, which is also missing when there are no frames, so that the reason
    // given is the right one.
    if (walk.Frames.empty()) {
        return "no whole frame found; there is nothing to repair.";
    }
    if (!walk.Size) {
        return "the first frame's JPEG header gives no size; nothing was written.";
    }
    return {};
}

std::optional<FrameSize> FirstWholeFrameSize(OpenedMovie& movie) {
    PayloadWindow payload(movie.File, movie.Area);
    WholeJpegSplitter splitter(payload);
    // Passes without a picture are skipped, and the first one with a picture ends the search even
    // if its size cannot be read.
    while (const std::optional<FrameRanges> ranges = splitter.NextPass()) {
        if (!ranges->Picture.IsEmpty()) {
            return SizeOf(movie.File, movie.Area, ranges->Picture);
        }
    }
    return std::nullopt;
}
