/*
 * Rebuilds a movie's index from the frames and sound chunks found in its payload, and writes the
 * result as a new file. WalkForRepair gathers everything into a MovieWalk, RepairRefusal tells
 * whether that is enough, RepairedMoviePieces plans the output as a list of copied ranges and made
 * bytes, and WriteRepairedMovie carries the plan out. The source is only read. Ranges in a walk
 * count from the payload's start, while pieces hold file offsets, so each crossing between the two
 * adds an offset.
 */
#include "engine/RepairMovie.h"

#include "engine/AtomReader.h"
#include "engine/BigEndianValue.h"
#include "engine/MovieAtom.h"
#include "engine/OutputNamer.h"
#include "engine/PayloadWindow.h"
#include "engine/WholeJpegSplitter.h"
#include "framework/File.h"
#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kShortHeaderSize = 8;
constexpr std::uint64_t kLongHeaderSize = 16;
constexpr std::uint64_t kTypeOffset = 4;
constexpr std::uint64_t kTypeSize = 4;
// A window only for finding the first frame of a neighbouring movie.
constexpr std::size_t kFirstFrameWindow = std::size_t{64} << 10;
// Copies go through the window's own pieces; it needs no bytes of its own.
constexpr std::size_t kCopyWindow = kSmallestPayloadWindow;

// Copies count bytes of movie from offset to out's position; false when the
// stop came first.
bool Copy(CFile& movie, std::uint64_t offset, std::uint64_t count, CFile& out,
          const std::atomic<bool>* stop) {
    DataArea part;
    part.Offset = offset;
    part.Count = static_cast<std::int64_t>(count);
    part.ClaimedCount = part.Count;
    // Nothing is ever loaded into this window, so WriteRange finds no held bytes and reads in
    // pieces of kPayloadWindowSize, looking at stop before each: 600 KiB go as 256, 256 and 88.
    PayloadWindow window(movie, part, kCopyWindow);
    return window.WriteRange(out, {0, part.Count}, stop);
}

// The top-level movie atoms that lie wholly in front of the media data's
// header at end.
std::vector<std::uint64_t> IndexesInFront(CFile& movie, std::uint64_t end) {
    std::vector<std::uint64_t> found;
    AtomReader reader(movie);
    // Returning false keeps the search going, as there may be more than one. The positions must
    // rise, because RepairedMoviePieces cuts the front of the file at them in this order.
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

// The payload position behind the last whole picture or sound, 0 when there is neither. With a
// last frame ending at 900 and a last chunk at 1100 it is 1100; the repaired movie keeps the
// payload up to there.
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

WalkOutcome WalkForRepair(OpenedMovie& movie, const std::string& displayName, JobReporter& reporter,
                          const std::atomic<bool>* stop, MovieWalk* walk) {
    // Gathered in a local and moved out at the end, so a stop or an exception leaves the caller's
    // walk untouched.
    MovieWalk found;
    found.Area = movie.Area;
    PayloadWindow payload(movie.File, movie.Area);
    WholeJpegSplitter splitter(payload);
    const WalkOutcome walked =
        WalkPasses(splitter, displayName, reporter, stop, [&](const FrameRanges& ranges) {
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

// An empty text means that the repair can go ahead. Missing frames are tested first, since a walk
// without frames has no size either and would get the wrong reason.
std::string RepairRefusal(const MovieWalk& walk) {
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
    // Passes that bring only sound are skipped. The first picture decides: if its header gives no
    // size, no later frame is tried.
    while (const std::optional<FrameRanges> ranges = splitter.NextPass()) {
        if (!ranges->Picture.IsEmpty()) {
            return SizeOf(movie.File, movie.Area, ranges->Picture);
        }
    }
    return std::nullopt;
}

std::vector<RepairPiece> RepairedMoviePieces(const MovieWalk& walk, const RepairRates& rates) {
    const auto kept = static_cast<std::uint64_t>(walk.End());
    const std::uint64_t headerOffset = walk.Area.Offset - walk.Area.HeaderSize;
    // The atom's size counts its header too, so the choice is made on header plus payload.
    const bool wide = kShortHeaderSize + kept > kMost32;
    const std::uint64_t headerSize = wide ? kLongHeaderSize : kShortHeaderSize;
    // Where the payload starts in the new file, which differs from the old when the header changes
    // length. With a payload at 1000 behind an 8-byte header, the header stands at 992; a 16-byte
    // one puts the payload at 1008, and a frame at 50 goes to 1058.
    const std::uint64_t payloadStart = headerOffset + headerSize;

    std::vector<RepairPiece> pieces;
    // Empty ranges are dropped, for instance between an atom and the header right behind it.
    const auto slice = [&](std::uint64_t from, std::uint64_t to) {
        if (to > from) {
            pieces.push_back({from, to - from, {}});
        }
    };
    // Non-empty Made bytes are what tells the writer not to copy; the offset 0 is then without
    // meaning.
    const auto made = [&](std::vector<unsigned char> bytes) {
        const std::uint64_t size = bytes.size();
        pieces.push_back({0, size, std::move(bytes)});
    };

    std::uint64_t at = 0;
    for (const std::uint64_t index : walk.OldIndexes) {
        // Only the type is replaced, so the old index keeps its size and nothing behind it moves,
        // but readers skip it as free space. For an atom at 200: copy up to 204, write the four
        // letters, go on at 208.
        slice(at, index + kTypeOffset);
        made({'f', 'r', 'e', 'e'});
        at = index + kTypeOffset + kTypeSize;
    }
    slice(at, headerOffset);

    std::vector<unsigned char> header(headerSize);
    const std::uint64_t atomSize = headerSize + kept;
    // A 32-bit size of 1 announces the 64-bit size behind the type.
    PutBigEndian(header.data(), wide ? 1 : atomSize, 4);
    std::copy_n("mdat", 4, header.begin() + 4);
    if (wide) {
        PutBigEndian(header.data() + 8, atomSize, 8);
    }
    made(std::move(header));
    slice(walk.Area.Offset, walk.Area.Offset + kept);

    MovieTracks tracks;
    tracks.Width = walk.Size ? walk.Size->Width : 0;
    tracks.Height = walk.Size ? walk.Size->Height : 0;
    tracks.FrameTimeScale = rates.Frames.TimeScale;
    tracks.FrameDuration = rates.Frames.FrameDuration;
    tracks.SoundRate = rates.SoundRate;
    const auto mediaPiece = [&](const ByteRange& range) {
        return MediaPiece{payloadStart + static_cast<std::uint64_t>(range.Start),
                          static_cast<std::uint64_t>(range.Size())};
    };
    std::transform(walk.Frames.begin(), walk.Frames.end(), std::back_inserter(tracks.Frames),
                   mediaPiece);
    std::transform(walk.SoundChunks.begin(), walk.SoundChunks.end(),
                   std::back_inserter(tracks.SoundChunks), mediaPiece);
    // The new index goes last, so its own length shifts none of the media offsets it holds.
    made(MovieAtom(tracks));
    return pieces;
}

std::string RepairedBaseName(const std::string& displayName) {
    // A name without a dot is its own base: "_repaired.mov" alone would hide.
    std::string base = BaseName(displayName);
    if (base.empty()) {
        base = displayName;
    }
    return base + "_repaired";
}

RepairOutcome WriteRepairedMovie(OpenedMovie& movie, const std::string& displayName,
                                 const MovieWalk& walk, const RepairRates& rates,
                                 const std::string& outputFolder, const std::atomic<bool>* stop,
                                 RepairedMovie* repaired, CFileException* error) {
    // Planned before the output is created, so a failure here leaves no file behind.
    const std::vector<RepairPiece> pieces = RepairedMoviePieces(walk, rates);
    OutputNamer namer(FullPath(outputFolder), RepairedBaseName(displayName), ".mov");
    std::optional<OutputNamer::Created> created = namer.CreateNext(CFile::Hold::WhileOpen, error);
    if (!created) {
        return RepairOutcome::NotCreated;
    }
    CFile& out = created->File;
    try {
        for (const RepairPiece& piece : pieces) {
            if (!piece.Made.empty()) {
                out.Write(piece.Made.data(), piece.Made.size());
            } else if (!Copy(movie.File, piece.MovieOffset, piece.Size, out, stop)) {
                created->Discard();
                return RepairOutcome::Stopped;
            }
        }
        // Closed inside the try, so that an error on closing also removes the output.
        out.Close();
    } catch (...) {
        created->Discard(); // made by this repair and not whole
        throw;
    }
    if (repaired != nullptr) {
        // The name is moved away only now, as Discard needs it to remove the file.
        repaired->Path = std::move(created->Name);
    }
    return RepairOutcome::Repaired;
}
