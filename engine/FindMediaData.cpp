#include "engine/FindMediaData.h"

#include "engine/AtomReader.h"
#include "engine/BigEndianValue.h"
#include "engine/PayloadWindow.h"
#include "engine/ReadCameraMovie.h"
#include "engine/WholeJpegSplitter.h"
#include "framework/File.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::uint64_t kFixedBlocksEnd = 250; // the preview atom and two fixed blocks
constexpr std::uint64_t kVOffset = 94;
constexpr std::uint64_t kMediaHeaderBehindV = 102;
constexpr std::uint64_t kSmallestV = 155;
constexpr std::uint64_t kLargestV = 0xFFFF;
constexpr std::uint64_t kShortHeader = 8;
constexpr std::uint64_t kLongHeader = 16;
constexpr std::size_t kSearchBlock = std::size_t{64} << 10;

// A media data atom's header as it lies in the file.
struct MediaHeader {
    std::uint64_t At = 0;
    std::uint64_t Size = 0; // the whole atom's; 0: up to the end of the file
    std::uint64_t HeaderSize = kShortHeader;
};

// The header at at when it is an "mdat" one with a size QuickTime allows.
std::optional<MediaHeader> MediaHeaderAt(CFile& movie, std::uint64_t at, std::uint64_t length) {
    unsigned char bytes[kLongHeader];
    if (at > length || length - at < kShortHeader ||
        movie.ReadAt(at, bytes, kShortHeader) != kShortHeader ||
        std::string_view(reinterpret_cast<const char*>(bytes + 4), 4) != "mdat") {
        return std::nullopt;
    }
    MediaHeader header{at, BigEndianValue(bytes, 4), kShortHeader};
    if (header.Size == 1) {
        if (length - at < kLongHeader ||
            movie.ReadAt(at + kShortHeader, bytes + kShortHeader, 8) != 8) {
            return std::nullopt;
        }
        header.Size =
            std::uint64_t{BigEndianValue(bytes + 8, 4)} << 32 | BigEndianValue(bytes + 12, 4);
        header.HeaderSize = kLongHeader;
    }
    if (header.Size != 0 && header.Size < header.HeaderSize) {
        return std::nullopt;
    }
    return header;
}

// Whether the top-level atoms from from fill [from, to) exactly; *index tells
// whether a movie atom is among them. With sizesWritten, an atom whose size
// is 0 (up to the end of what holds it, zeros among them) fills nothing:
// kept in front of a repaired movie it would run over all that follows.
bool AtomsFill(CFile& movie, std::uint64_t from, std::uint64_t to, bool* index = nullptr,
               bool sizesWritten = false) {
    AtomReader reader(movie);
    bool movieAtom = false;
    bool unwritten = false;
    std::uint64_t reached = from;
    reader.Children(
        from, to,
        [&](const Atom& atom) {
            movieAtom = movieAtom || atom.Is("moov");
            unsigned char size[4] = {};
            unwritten = unwritten || (sizesWritten && movie.ReadAt(atom.Start, size, 4) == 4 &&
                                      BigEndianValue(size, 4) == 0);
            return false;
        },
        &reached);
    if (index != nullptr) {
        *index = movieAtom;
    }
    return reached == to && !unwritten;
}

// Calls found(position of the atom) for every place in [from, to) where one
// of types stands as an atom's type, in order, until found returns true.
template <std::size_t N, typename Found>
void FindTypes(CFile& movie, std::uint64_t from, std::uint64_t to,
               const std::array<std::string_view, N>& types, Found found) {
    std::vector<unsigned char> block(kSearchBlock + 3);
    for (std::uint64_t at = from + 4; at < to;) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - at, kSearchBlock)) + 3;
        const std::size_t got = movie.ReadAt(at, block.data(), wanted);
        if (got < 4) {
            return;
        }
        for (std::size_t i = 0; i + 4 <= got && at + i < to; ++i) {
            const std::string_view here(reinterpret_cast<const char*>(block.data() + i), 4);
            if (std::find(types.begin(), types.end(), here) != types.end() && found(at + i - 4)) {
                return;
            }
        }
        at += wanted - 3;
    }
}

// The last media data header that ends at or before frame, behind from.
std::optional<MediaHeader> MediaHeaderBefore(CFile& movie, std::uint64_t from, std::uint64_t frame,
                                             std::uint64_t length) {
    std::optional<MediaHeader> last;
    constexpr std::array<std::string_view, 1> kTypes = {"mdat"};
    FindTypes(movie, from, frame, kTypes, [&](std::uint64_t at) {
        const std::optional<MediaHeader> header = MediaHeaderAt(movie, at, length);
        if (header && at + header->HeaderSize <= frame) {
            last = header;
        }
        return false;
    });
    return last;
}

// Where the first whole frame behind from begins; nothing when there is
// none or the stop came (*stopped then set).
std::optional<std::uint64_t> FirstWholeFrame(CFile& movie, std::uint64_t from, std::uint64_t length,
                                             const std::atomic<bool>* stop, bool* stopped) {
    if (from >= length) {
        return std::nullopt;
    }
    DataArea area;
    area.Offset = from;
    area.Count = area.ClaimedCount = static_cast<std::int64_t>(length - from);
    PayloadWindow window(movie, area);
    WholeJpegSplitter splitter(window, stop);
    while (const std::optional<FrameRanges> pass = splitter.NextPass()) {
        if (!pass->Picture.IsEmpty()) {
            return from + static_cast<std::uint64_t>(pass->Picture.Start);
        }
    }
    *stopped = splitter.Stopped();
    return std::nullopt;
}

std::uint64_t VOf(CFile& movie) {
    unsigned char bytes[2] = {};
    movie.ReadAt(kVOffset, bytes, 2);
    return BigEndianValue(bytes, 2);
}

// Where the payload ends: where the atom's size says, when that fits the
// file; else at its end, place saying why the end is unsure.
std::uint64_t PayloadEnd(CFile& movie, const std::optional<MediaHeader>& header,
                         std::uint64_t length, MediaDataPlace& place) {
    std::uint64_t end = length;
    bool fits = false;
    const bool stated = header && header->Size != 0;
    const bool within = stated && header->Size <= length - header->At;
    if (within) {
        const std::uint64_t claimed = header->At + header->Size;
        fits = claimed == length || AtomsFill(movie, claimed, length);
        if (fits) {
            end = claimed;
        }
    }
    if (!fits) {
        // An old index may follow the frames: the walk looks for it.
        place.EndUnsure = !header  ? "no header of its media data is left"
                          : stated ? "its media data's size does not fit the file"
                                   : "its media data's size is not written";
        if (within) {
            place.ClaimedEnd = header->At + header->Size;
        }
    }
    return end;
}

// The front the repaired movie keeps, when its atoms lead to the header, and
// the V it then needs.
void KeepFront(CFile& movie, const std::optional<MediaHeader>& header, bool camera,
               MediaDataPlace& place) {
    if (header && header->At > 0 && AtomsFill(movie, 0, header->At, nullptr, true)) {
        place.Front = header->At;
        const std::uint64_t v = header->At - std::min(header->At, kMediaHeaderBehindV);
        if (camera && v >= kSmallestV && v <= kLargestV && VOf(movie) != v) {
            place.NewV = static_cast<std::uint16_t>(v);
        }
    }
}

} // namespace

std::optional<std::uint64_t> OldIndexBehind(CFile& movie, std::uint64_t from) {
    const std::uint64_t length = movie.GetLength();
    std::optional<std::uint64_t> start;
    constexpr std::array<std::string_view, 4> kTypes = {"moov", "free", "skip", "wide"};
    FindTypes(movie, from, length, kTypes, [&](std::uint64_t at) {
        bool index = false;
        if (AtomsFill(movie, at, length, &index) && index) {
            start = at;
        }
        return start.has_value();
    });
    return start;
}

bool BeginsLikeCameraMovie(CFile& movie) {
    unsigned char bytes[8];
    return movie.ReadAt(0, bytes, 8) == 8 && BigEndianValue(bytes, 4) == 20 &&
           std::string_view(reinterpret_cast<const char*>(bytes + 4), 4) == "pnot";
}

MediaDataSearch FindMediaData(CFile& movie, const std::atomic<bool>* stop) {
    const std::uint64_t length = movie.GetLength();
    const bool camera = BeginsLikeCameraMovie(movie);
    MediaDataSearch search;
    MediaDataPlace& place = search.Place;

    std::optional<MediaHeader> header;
    movie.Seek(0, CFile::begin);
    if (const std::optional<DataArea> area = ReadCameraMovie(movie)) {
        header = MediaHeaderAt(movie, area->Offset - area->HeaderSize, length);
    }
    std::uint64_t payload = 0;
    if (header) {
        payload = header->At + header->HeaderSize;
    } else {
        bool stopped = false;
        const std::optional<std::uint64_t> frame =
            FirstWholeFrame(movie, kFixedBlocksEnd, length, stop, &stopped);
        if (!frame) {
            search.Is = stopped  ? MediaDataFound::Stopped
                        : camera ? MediaDataFound::NoWholeFrame
                                 : MediaDataFound::NotCameraMovie;
            return search;
        }
        header = MediaHeaderBefore(movie, kFixedBlocksEnd, *frame, length);
        if (header) {
            payload = header->At + header->HeaderSize;
            place.Notes.push_back("its layout does not lead to its media data; that was found at "
                                  "byte " +
                                  std::to_string(header->At) + ", in front of its first frame.");
        } else {
            payload = *frame;
            place.Notes.push_back("its layout does not lead to its media data, and no header of "
                                  "it is left; the media data was taken from its first whole "
                                  "frame, at byte " +
                                  std::to_string(*frame) + ".");
        }
    }

    const std::uint64_t end = PayloadEnd(movie, header, length, place);
    KeepFront(movie, header, camera, place);
    place.Area.Offset = payload;
    place.Area.Count = place.Area.ClaimedCount = static_cast<std::int64_t>(end - payload);
    place.Area.HeaderSize = header ? header->HeaderSize : 0;
    search.Is = MediaDataFound::Found;
    return search;
}
