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
constexpr std::uint64_t kPreviewSize = 20;
constexpr std::uint64_t kVOffset = 94;
constexpr std::uint64_t kMediaHeaderBehindV = 102;
constexpr std::uint64_t kNewV = 155; // the smallest: an empty variable block

// The front of a movie whose own is lost: the camera's preview atom and a
// "free" atom that holds V, up to the media data's header at V + 102.
std::vector<unsigned char> CameraFront() {
    std::vector<unsigned char> front(kNewV + kMediaHeaderBehindV, 0);
    PutBigEndian(front.data(), kPreviewSize, 4);
    std::copy_n("pnot", 4, front.begin() + 4);
    std::copy_n("PICT", 4, front.begin() + 14); // the preview's type
    PutBigEndian(front.data() + 18, 1, 2);      // its index
    PutBigEndian(front.data() + kPreviewSize, front.size() - kPreviewSize, 4);
    std::copy_n("free", 4, front.begin() + kPreviewSize + 4);
    PutBigEndian(front.data() + kVOffset, kNewV, 2);
    return front;
}

// The pieces in the making: slices of the movie and bytes made anew.
class PieceList {
  public:
    void Slice(std::uint64_t from, std::uint64_t to) {
        if (to > from) {
            m_pieces.push_back({from, to - from, {}});
        }
    }
    void Made(std::vector<unsigned char> bytes) {
        const std::uint64_t size = bytes.size();
        m_pieces.push_back({0, size, std::move(bytes)});
    }
    std::vector<RepairPiece> Take() { return std::move(m_pieces); }

  private:
    std::vector<RepairPiece> m_pieces;
};

// The kept front, with what must change in it made anew: each old index's
// type and the layout's V, in the order they lie.
void AddKeptFront(const WholeFrameWalk& walk, PieceList& pieces) {
    std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> changes;
    for (const OldIndex& index : walk.OldIndexes) {
        // Its size written out: a size of 0 (to the end of what holds it)
        // would run over the new media data and index.
        std::vector<unsigned char> header(kShortHeaderSize);
        PutBigEndian(header.data(), index.WideSize ? 1 : index.End - index.Start, 4);
        std::copy_n("free", 4, header.begin() + kTypeOffset);
        changes.push_back({index.Start, std::move(header)});
    }
    if (walk.NewV) {
        std::vector<unsigned char> v(2);
        PutBigEndian(v.data(), *walk.NewV, 2);
        changes.push_back({kVOffset, std::move(v)});
    }
    std::sort(changes.begin(), changes.end());
    std::uint64_t at = 0;
    for (auto& [offset, bytes] : changes) {
        if (offset < at || offset + bytes.size() > walk.Front) {
            continue; // V inside an old index's header is no V
        }
        pieces.Slice(at, offset);
        at = offset + bytes.size();
        pieces.Made(std::move(bytes));
    }
    pieces.Slice(at, walk.Front);
}

// The media data atom's header for kept payload bytes: 16 bytes with a
// 64-bit size when wide.
std::vector<unsigned char> MediaDataHeader(std::uint64_t kept, bool wide) {
    const std::uint64_t headerSize = wide ? kLongHeaderSize : kShortHeaderSize;
    std::vector<unsigned char> header(headerSize);
    const std::uint64_t atomSize = headerSize + kept;
    PutBigEndian(header.data(), wide ? 1 : atomSize, 4);
    std::copy_n("mdat", 4, header.begin() + 4);
    if (wide) {
        PutBigEndian(header.data() + 8, atomSize, 8);
    }
    return header;
}

// The walk's frames and sound as tracks of the payload kept from
// payloadStart on.
MovieTracks TracksOf(const WholeFrameWalk& walk, const RepairRates& rates,
                     std::uint64_t payloadStart) {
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
    return tracks;
}

} // namespace

std::vector<RepairPiece> RepairedMoviePieces(const WholeFrameWalk& walk, const RepairRates& rates) {
    const auto kept = static_cast<std::uint64_t>(walk.End());
    const bool wide = kShortHeaderSize + kept > kMost32;
    PieceList pieces;
    std::uint64_t headerOffset = walk.Front;
    if (walk.Front == 0) {
        std::vector<unsigned char> front = CameraFront();
        headerOffset = front.size();
        pieces.Made(std::move(front));
    } else {
        AddKeptFront(walk, pieces);
    }
    std::vector<unsigned char> header = MediaDataHeader(kept, wide);
    const std::uint64_t payloadStart = headerOffset + header.size();
    pieces.Made(std::move(header));
    pieces.Slice(walk.Area.Offset, walk.Area.Offset + kept);
    pieces.Made(MovieAtom(TracksOf(walk, rates, payloadStart)));
    return pieces.Take();
}

bool IsRepairedName(const std::string& displayName) {
    std::string base = BaseName(displayName);
    if (base.empty()) {
        base = displayName;
    }
    // "_repaired", or "_repaired_" and a number: the namer's next free names.
    const std::size_t tail = base.find_last_not_of("0123456789");
    if (tail != std::string::npos && tail + 1 < base.size() && base[tail] == '_') {
        base.erase(tail);
    }
    static const std::string kMark = "_repaired";
    return base.size() >= kMark.size() &&
           base.compare(base.size() - kMark.size(), kMark.size(), kMark) == 0;
}

std::string RepairedBaseName(const std::string& displayName) {
    // A name without a dot is its own base: "_repaired.mov" alone would hide.
    std::string base = BaseName(displayName);
    if (base.empty()) {
        base = displayName;
    }
    return base + "_repaired";
}
