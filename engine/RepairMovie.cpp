#include "engine/RepairMovie.h"

#include "engine/BigEndianValue.h"
#include "engine/FrameSplitter.h"
#include "engine/OpenCameraMovie.h"
#include "engine/OutputNamer.h"
#include "engine/PayloadWindow.h"
#include "engine/QuickTimeWriter.h"
#include "framework/File.h"
#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kShortHeaderSize = 8;
constexpr std::uint64_t kLongHeaderSize = 16;
constexpr std::uint64_t kMost32 = 0xFFFFFFFF;
// A window only for finding the first frame of a neighbouring movie.
constexpr std::size_t kFirstFrameWindow = std::size_t{64} << 10;
// Copies go through the window's own pieces; it needs no bytes of its own.
constexpr std::size_t kCopyWindow = kSmallestPayloadWindow;

// Copies count bytes of movie from offset to out's position; false when the
// stop came first.
bool Copy(CFile& movie, std::uint64_t offset, std::int64_t count, CFile& out,
          const std::atomic<bool>* stop) {
    DataArea part;
    part.Offset = offset;
    part.Count = count;
    part.ClaimedCount = count;
    PayloadWindow window(movie, part, kCopyWindow);
    return window.WriteRange(out, {0, count}, stop);
}

// The top-level movie atoms that lie wholly in [0, end) of movie: an index
// in front of the media data, which the repaired movie must not keep, since
// players take the first they find.
std::vector<std::uint64_t> IndexesInFront(CFile& movie, std::uint64_t end) {
    std::vector<std::uint64_t> found;
    for (std::uint64_t at = 0; end - at >= kShortHeaderSize;) {
        unsigned char header[kShortHeaderSize];
        if (movie.ReadAt(at, header, sizeof header) != sizeof header) {
            break;
        }
        const std::uint64_t size = BigEndianValue(header, 4);
        if (size < kShortHeaderSize || size > end - at) {
            break; // sizes 0 and 1 never end in front of the media data
        }
        if (std::equal(header + 4, header + 8, "moov")) {
            found.push_back(at);
        }
        at += size;
    }
    return found;
}

void PutBigEndian(unsigned char* at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

} // namespace

std::int64_t MovieWalk::End() const {
    std::int64_t end = 0;
    if (!Frames.empty()) {
        end = Frames.back().End;
    }
    if (!SoundChunks.empty()) {
        end = std::max(end, SoundChunks.back().End);
    }
    return end;
}

WalkOutcome WalkForRepair(const std::string& moviePath, JobReporter& reporter,
                          const std::atomic<bool>* stop, MovieWalk* walk) {
    const std::string displayName = NamePart(moviePath);
    std::optional<OpenedMovie> opened = OpenCameraMovie(moviePath);
    if (!opened) {
        return WalkOutcome::NotCameraMovie;
    }
    CFile& movie = opened->File;
    const DataArea& area = opened->Area;
    MovieWalk found;
    found.Area = area;
    PayloadWindow payload(movie, area);
    FrameSplitter splitter(payload);
    const WalkOutcome walked =
        WalkPasses(splitter, displayName, reporter, stop, [&](const FrameRanges& ranges) {
            if (!ranges.Picture.IsEmpty() &&
                (found.Frames.empty() || found.Frames.back() != ranges.Picture)) {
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
        const ByteRange& first = found.Frames.front();
        found.Size = JpegFrameSize(movie, area.Offset + static_cast<std::uint64_t>(first.Start),
                                   static_cast<std::uint64_t>(first.Size()));
    }
    movie.Close();
    *walk = std::move(found);
    return WalkOutcome::Walked;
}

std::optional<FrameSize> FirstFrameSize(const std::string& moviePath) {
    std::optional<OpenedMovie> opened = OpenCameraMovie(moviePath);
    if (!opened) {
        return std::nullopt;
    }
    CFile& movie = opened->File;
    const DataArea& area = opened->Area;
    PayloadWindow payload(movie, area, kFirstFrameWindow);
    FrameSplitter splitter(payload);
    std::optional<FrameRanges> ranges;
    // The first pass yields an empty picture when sound comes first.
    while (splitter.HasMore() && (ranges = splitter.NextPass()) && ranges->Picture.IsEmpty()) {
    }
    if (!ranges || ranges->Picture.IsEmpty()) {
        return std::nullopt;
    }
    return JpegFrameSize(movie, area.Offset + static_cast<std::uint64_t>(ranges->Picture.Start),
                         static_cast<std::uint64_t>(ranges->Picture.Size()));
}

RepairOutcome WriteRepairedMovie(const std::string& moviePath, const MovieWalk& walk,
                                 const RepairRates& rates, const std::string& outputFolder,
                                 const std::atomic<bool>* stop, RepairedMovie* repaired,
                                 CFileException* error) {
    const std::string displayName = NamePart(moviePath);
    // A name without a dot is its own base: "_repaired.mov" alone would hide.
    std::string base = BaseName(displayName);
    if (base.empty()) {
        base = displayName;
    }
    OutputNamer namer(FullPath(outputFolder), base + "_repaired", ".mov");
    std::optional<OutputNamer::Created> created = namer.CreateNext(CFile::Hold::WhileOpen, error);
    if (!created) {
        return RepairOutcome::NotCreated;
    }

    const std::int64_t kept = walk.End();
    const std::uint64_t headerOffset = walk.Area.Offset - walk.Area.HeaderSize;
    const bool wide = kShortHeaderSize + static_cast<std::uint64_t>(kept) > kMost32;
    const std::uint64_t headerSize = wide ? kLongHeaderSize : kShortHeaderSize;
    const std::uint64_t payloadStart = headerOffset + headerSize;

    MovieTracks tracks;
    tracks.Width = walk.Size ? walk.Size->Width : 0;
    tracks.Height = walk.Size ? walk.Size->Height : 0;
    tracks.FrameTimeScale = rates.Frames.TimeScale;
    tracks.FrameDuration = rates.Frames.FrameDuration;
    tracks.SoundRate = rates.SoundRate;
    for (const ByteRange& frame : walk.Frames) {
        tracks.Frames.push_back({payloadStart + static_cast<std::uint64_t>(frame.Start),
                                 static_cast<std::uint64_t>(frame.Size())});
    }
    std::uint64_t soundBytes = 0;
    for (const ByteRange& chunk : walk.SoundChunks) {
        tracks.SoundChunks.push_back({payloadStart + static_cast<std::uint64_t>(chunk.Start),
                                      static_cast<std::uint64_t>(chunk.Size())});
        soundBytes += static_cast<std::uint64_t>(chunk.Size());
    }

    CFile& out = created->File;
    try {
        CFile movie(moviePath, CFile::modeRead);
        unsigned char header[kLongHeaderSize];
        const std::uint64_t atomSize = headerSize + static_cast<std::uint64_t>(kept);
        PutBigEndian(header, wide ? 1 : atomSize, 4);
        std::copy_n("mdat", 4, header + 4);
        if (wide) {
            PutBigEndian(header + 8, atomSize, 8);
        }
        bool whole = Copy(movie, 0, static_cast<std::int64_t>(headerOffset), out, stop);
        if (whole) {
            out.Write(header, headerSize);
            whole = Copy(movie, walk.Area.Offset, kept, out, stop);
        }
        const std::vector<std::uint64_t> oldIndexes = IndexesInFront(movie, headerOffset);
        movie.Close();
        if (!whole) {
            created->Discard();
            return RepairOutcome::Stopped;
        }
        for (const std::uint64_t at : oldIndexes) {
            out.Seek(static_cast<std::int64_t>(at + 4), CFile::begin);
            out.Write("free", 4); // its bytes stay, passed over
        }
        out.SeekToEnd();
        const std::vector<unsigned char> moov = MovieAtom(tracks);
        out.Write(moov.data(), moov.size());
        out.Close();
    } catch (...) {
        created->Discard(); // made by this repair and not whole
        throw;
    }
    if (repaired != nullptr) {
        repaired->Path = std::move(created->Name);
        repaired->SoundBytes = soundBytes;
    }
    return RepairOutcome::Repaired;
}
