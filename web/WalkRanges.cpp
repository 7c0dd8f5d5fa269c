/*
 * Walks a camera movie and records the file ranges and CRC-32s of its pictures and sound, taking
 * the bytes for the sums from the payload window alone. RunPasses drives the splitter and calls
 * back with the ranges of each pass; the callback extends the one RangeWalk that afterPicture sees
 * growing and the caller finally gets.
 */
#include "web/WalkRanges.h"

#include "engine/Crc32.h"
#include "engine/FrameSplitter.h"
#include "engine/OpenCameraMovie.h"
#include "engine/PayloadWindow.h"
#include "engine/RunPasses.h"
#include "framework/PathParts.h"

#include <span>

namespace {

// The CRC-32 of a payload range, continued from crc, from the window's
// pieces.
std::uint32_t CrcOfRange(std::uint32_t crc, PayloadWindow& payload, const ByteRange& range) {
    // Each piece continues the sum of the one before, so the pieces must come in the range's
    // order.
    payload.ForEachPiece(range, nullptr,
                         [&](std::span<const unsigned char> bytes) { crc = Crc32(crc, bytes); });
    return crc;
}

} // namespace

std::optional<RangeWalk> WalkRanges(const std::string& path, JobReporter& reporter,
                                    const std::function<void(const RangeWalk&)>& afterPicture) {
    std::optional<OpenedMovie> opened = OpenCameraMovie(path);
    if (!opened) {
        return std::nullopt;
    }
    CFile& movie = opened->File;
    RangeWalk walk;
    walk.Area = opened->Area;
    walk.Description = ReadMovieDescription(movie);

    PayloadWindow payload(movie, walk.Area);
    FrameSplitter splitter(payload);
    // With the data area at offset 4096, position 100 becomes 4196.
    const auto absolute = [&](std::int64_t position) {
        return walk.Area.Offset + static_cast<std::uint64_t>(position);
    };
    RunPasses(splitter, NamePart(path), reporter, nullptr, [&](const FrameRanges& ranges) {
        const std::uint32_t crc = CrcOfRange(0, payload, ranges.Picture);
        walk.Pictures.push_back(
            {absolute(ranges.Picture.Start), absolute(ranges.Picture.End), crc});
        // A pass without sound adds no slice and leaves the running CRC and byte total as they
        // were.
        if (!ranges.Sound.IsEmpty()) {
            walk.SoundCrc = CrcOfRange(walk.SoundCrc, payload, ranges.Sound);
            walk.Sound.emplace_back(absolute(ranges.Sound.Start), absolute(ranges.Sound.End));
            walk.SoundBytes += static_cast<std::uint64_t>(ranges.Sound.Size());
        }
        afterPicture(walk);
        return true;
    });
    // A walk without pictures leaves Size empty.
    if (!walk.Pictures.empty()) {
        const PagePicture& first = walk.Pictures.front();
        walk.Size = JpegFrameSize(movie, first.Start, first.End - first.Start);
    }
    movie.Close();
    return walk;
}
