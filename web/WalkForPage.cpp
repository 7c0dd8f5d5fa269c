/*
 * Walks one camera movie pass by pass and notes where each picture and sound slice lies in the
 * file, with its CRC-32, copying no media bytes into the result. WalkPasses hands the ranges of
 * each pass to a callback, which sums them through CrcOfRange and appends them to the walk. Ranges
 * come in counted from the data area and are stored counted from the file's start.
 */
#include "web/WalkForPage.h"

#include "engine/FrameSplitter.h"
#include "engine/OpenCameraMovie.h"
#include "engine/PayloadWindow.h"
#include "engine/WalkPasses.h"
#include "framework/FileException.h"
#include "framework/MemoryException.h"
#include "framework/PathParts.h"
#include "web/Crc32.h"

#include <memory>
#include <new>

namespace {

// The CRC-32 of a payload range, continued from crc: from the window when it
// holds the range (it does whenever the range fits in half of it), else read
// again from the movie in pieces of the window's size.
std::uint32_t CrcOfRange(std::uint32_t crc, PayloadWindow& payload, CFile& movie,
                         const DataArea& area, const ByteRange& range,
                         std::unique_ptr<unsigned char[]>& piece) {
    // Settled first because an empty span from Held means "not held": an empty range would
    // otherwise go on to allocate the piece buffer for nothing.
    if (range.IsEmpty()) {
        return crc;
    }
    if (const auto held = payload.Held(range); !held.empty()) {
        return Crc32(crc, held);
    }
    // Allocated at the first range the window can't hold, then kept by the caller for later
    // ranges.
    if (!piece) {
        piece.reset(new (std::nothrow) unsigned char[kPayloadWindowSize]);
        if (!piece) {
            throw CMemoryException();
        }
    }
    // Chaining the CRC gives the same sum as one read: a range of 2.5 windows is read as 1, 1 and
    // 0.5.
    for (std::int64_t at = range.Start; at < range.End;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(range.End - at, std::int64_t{kPayloadWindowSize}));
        if (movie.ReadAt(area.Offset + static_cast<std::uint64_t>(at), piece.get(), want) != want) {
            throw CFileException(CFileException::endOfFile, movie.GetFilePath());
        }
        crc = Crc32(crc, {piece.get(), want});
        at += static_cast<std::int64_t>(want);
    }
    return crc;
}

} // namespace

std::optional<PageWalk> WalkForPage(const std::string& path, JobReporter& reporter,
                                    const std::function<void(const PageWalk&)>& afterPicture) {
    std::optional<OpenedMovie> opened = OpenCameraMovie(path);
    if (!opened) {
        return std::nullopt;
    }
    CFile& movie = opened->File;
    PageWalk walk;
    walk.Area = opened->Area;
    walk.Description = ReadMovieDescription(movie);

    PayloadWindow payload(movie, walk.Area);
    FrameSplitter splitter(payload);
    std::unique_ptr<unsigned char[]> piece;
    const auto absolute = [&](std::int64_t position) {
        return walk.Area.Offset + static_cast<std::uint64_t>(position);
    };
    WalkPasses(splitter, NamePart(path), reporter, nullptr, [&](const FrameRanges& ranges) {
        // Each picture's CRC starts at 0, while the sound's goes on from walk.SoundCrc and so
        // covers all slices joined.
        const std::uint32_t crc = CrcOfRange(0, payload, movie, walk.Area, ranges.Picture, piece);
        walk.Pictures.push_back(
            {absolute(ranges.Picture.Start), absolute(ranges.Picture.End), crc});
        if (!ranges.Sound.IsEmpty()) {
            walk.SoundCrc =
                CrcOfRange(walk.SoundCrc, payload, movie, walk.Area, ranges.Sound, piece);
            walk.Sound.emplace_back(absolute(ranges.Sound.Start), absolute(ranges.Sound.End));
            walk.SoundBytes += static_cast<std::uint64_t>(ranges.Sound.Size());
        }
        afterPicture(walk);
        return true;
    });
    // Reads the file again, so it must come before Close; afterPicture never sees Size set.
    if (!walk.Pictures.empty()) {
        const PagePicture& first = walk.Pictures.front();
        walk.Size = JpegFrameSize(movie, first.Start, first.End - first.Start);
    }
    movie.Close();
    return walk;
}
