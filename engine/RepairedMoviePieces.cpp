#include "engine/RepairedMoviePieces.h"

#include "engine/BigEndianValue.h"
#include "engine/MovieAtom.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint64_t kShortHeaderSize = 8;
constexpr std::uint64_t kLongHeaderSize = 16;
constexpr std::uint64_t kTypeOffset = 4;
constexpr std::uint64_t kTypeSize = 4;

} // namespace

std::vector<RepairPiece> RepairedMoviePieces(const WholeFrameWalk& walk, const RepairRates& rates) {
    const auto kept = static_cast<std::uint64_t>(walk.End());
    const std::uint64_t headerOffset = walk.Area.Offset - walk.Area.HeaderSize;
    const bool wide = kShortHeaderSize + kept > kMost32;
    const std::uint64_t headerSize = wide ? kLongHeaderSize : kShortHeaderSize;
    const std::uint64_t payloadStart = headerOffset + headerSize;

    std::vector<RepairPiece> pieces;
    const auto slice = [&](std::uint64_t from, std::uint64_t to) {
        if (to > from) {
            pieces.push_back({from, to - from, {}});
        }
    };
    const auto made = [&](std::vector<unsigned char> bytes) {
        const std::uint64_t size = bytes.size();
        pieces.push_back({0, size, std::move(bytes)});
    };

    std::uint64_t at = 0;
    for (const std::uint64_t index : walk.OldIndexes) {
        slice(at, index + kTypeOffset);
        made({'f', 'r', 'e', 'e'});
        at = index + kTypeOffset + kTypeSize;
    }
    slice(at, headerOffset);

    std::vector<unsigned char> header(headerSize);
    const std::uint64_t atomSize = headerSize + kept;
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
