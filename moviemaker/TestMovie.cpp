/*
 * Builds a test movie in memory as a chain of atoms, with the movie atom before or after the media
 * data. Frames and sound are made first, because their sizes decide the size of the movie atom,
 * which can decide the smallest V, which in turn fixes where the media data starts. Only then are
 * the final offsets known and the atoms written in file order. Frames and sound chunks are paired
 * by index throughout.
 */
#include "moviemaker/TestMovie.h"

#include "engine/AtomWriter.h"
#include "engine/MovieAtom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kPreviewAtomSize = 20;
// V lies high byte first at bytes 94 and 95, the place MovieBuilder gives it: 20 bytes of preview
// atom, then byte 74 of the first block.
constexpr std::size_t kVOffset = 94;
constexpr std::size_t kMediaHeaderBehindV = 102;
// With this V the media data header is at 155 + 102 = 257, which is MovieBuilder's 20 + 144 + 86 +
// 7 bytes with an empty variable block.
constexpr std::uint16_t kSmallestV = 155;
constexpr std::size_t kMediaHeaderSize = 8;
constexpr std::size_t kAtomHeaderSize = 8;

bool HasPattern(std::vector<unsigned char>::const_iterator begin,
                std::vector<unsigned char>::const_iterator end,
                std::initializer_list<unsigned char> pattern) {
    return std::search(begin, end, pattern.begin(), pattern.end()) != end;
}

// The engine finds frames by their markers alone, so a frame must hold no
// second start marker and no end marker before its last two bytes.
void CheckFrameMarkers(const std::vector<unsigned char>& frame) {
    // The length is tested first so that the indexes below stay inside the frame. The search for a
    // start marker begins at byte 1 to pass over the frame's own, and the search for an end marker
    // leaves out the last byte so that the closing FF D9 does not match.
    const std::size_t n = frame.size();
    if (n < 5 || frame[0] != 0xFF || frame[1] != 0xD8 || frame[2] != 0xFF || frame[n - 2] != 0xFF ||
        frame[n - 1] != 0xD9 || HasPattern(frame.begin() + 1, frame.end(), {0xFF, 0xD8, 0xFF}) ||
        HasPattern(frame.begin(), frame.end() - 1, {0xFF, 0xD9})) {
        throw std::invalid_argument("encoded frame holds a stray JPEG marker");
    }
}

// An 8-bit unsigned tone that never reaches 0xFF, so the sound holds no marker.
std::vector<unsigned char> SoundChunk(std::int64_t firstSample, std::int64_t samples, int rate) {
    std::vector<unsigned char> chunk(static_cast<std::size_t>(samples));
    for (std::int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(firstSample + i) / rate;
        // Values stay within 128 - 90 = 38 and 128 + 90 = 218. Time is counted from the start of
        // the movie, so the tone runs on from chunk to chunk without a jump.
        chunk[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
            128 + std::lround(90 * std::sin(2 * 3.14159265358979 * 440 * t)));
    }
    return chunk;
}

// Rounding down the running total, not each chunk, keeps sound and picture from drifting apart. At
// 8000 Hz and 15 frames a second the totals are 533, 1066 and 1600, so the chunks hold 533, 533
// and 534 samples.
std::int64_t SamplesBefore(std::int64_t frame, const TestMovieOptions& options) {
    return frame * options.SoundRate / options.FramesPerSecond;
}

// Offsets are counted from the start of the file; entry i of both lists belongs to frame i.
struct Layout {
    std::vector<std::uint32_t> FrameOffsets;
    std::vector<std::uint32_t> SoundOffsets;
};

// The engine's movie atom over the frames and chunks where layout puts them.
std::vector<unsigned char> MovieAtomFor(const TestMovieOptions& options, const TestMovie& movie,
                                        const Layout& layout) {
    MovieTracks tracks;
    tracks.Width = static_cast<std::uint16_t>(options.Picture.Width);
    tracks.Height = static_cast<std::uint16_t>(options.Picture.Height);
    // A time scale equal to the frame rate with a duration of 1 makes each frame last 1/15 second
    // at 15 frames a second.
    tracks.FrameTimeScale = static_cast<std::uint32_t>(options.FramesPerSecond);
    tracks.FrameDuration = 1;
    tracks.SoundRate = static_cast<std::uint32_t>(options.SoundRate);
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
        tracks.Frames.push_back({layout.FrameOffsets[i], movie.Frames[i].size()});
        tracks.SoundChunks.push_back({layout.SoundOffsets[i], movie.SoundChunks[i].size()});
    }
    return MovieAtom(tracks);
}

// Where every frame and chunk lies when the media payload starts at payloadStart.
Layout PlaceMedia(const TestMovie& movie, std::uint64_t payloadStart) {
    Layout layout;
    std::uint64_t at = payloadStart;
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
        layout.FrameOffsets.push_back(static_cast<std::uint32_t>(at));
        at += movie.Frames[i].size();
        layout.SoundOffsets.push_back(static_cast<std::uint32_t>(at));
        at += movie.SoundChunks[i].size();
    }
    // The position is summed in 64 bits and only grows, so this one test of the end shows whether
    // any offset above was cut to 32 bits.
    if (at > 0xFFFFFFFFu) {
        throw std::invalid_argument("movie too large for 32-bit chunk offsets");
    }
    return layout;
}

// A "free" atom of size bytes whose payload is zeros except for the given
// bytes at the given offset from the atom's start.
void FreeAtom(AtomWriter& w, std::size_t size, std::size_t at = 0,
              const std::vector<unsigned char>& bytes = {}) {
    // size must be at least the 8 bytes of the header, or the subtraction wraps. The given bytes
    // replace zeros already written, so they have to fit within size and do not change it.
    const std::size_t start = w.Begin("free");
    w.Zeros(size - kAtomHeaderSize);
    std::copy(bytes.begin(), bytes.end(),
              w.Buffer().begin() + static_cast<std::ptrdiff_t>(start + at));
    w.End(start);
}

} // namespace

TestMovie BuildTestMovie(const TestMovieOptions& options) {
    // A frame rate above the sound rate would leave some frames without a single sample.
    if (options.Frames < 1 || options.FramesPerSecond < 1 || options.SoundRate < 1 ||
        options.SoundRate > 65535 || options.FramesPerSecond > options.SoundRate) {
        throw std::invalid_argument("frames, frame rate or sound rate out of range");
    }
    // The count includes the free atom's own header, so no atom of 1 to 7 bytes can be made.
    if (options.BytesAfterMedia != 0 && options.BytesAfterMedia < kAtomHeaderSize) {
        throw std::invalid_argument("bytes after the media data must be 0 or at least 8");
    }

    TestMovie movie;
    for (int i = 0; i < options.Frames; ++i) {
        movie.Frames.push_back(EncodeTestJpeg(options.Picture, i));
        CheckFrameMarkers(movie.Frames.back());
        // Chunk i ends where chunk i + 1 begins, so no sample is lost or doubled by the rounding.
        const std::int64_t first = SamplesBefore(i, options);
        movie.SoundChunks.push_back(
            SoundChunk(first, SamplesBefore(i + 1, options) - first, options.SoundRate));
    }
    if (options.FrameStartInSound) {
        std::vector<unsigned char>& chunk = movie.SoundChunks.front();
        if (chunk.size() < 3) {
            throw std::invalid_argument("the first sound chunk is too short for FF D8 FF");
        }
        // The marker goes into the middle of the chunk, at bytes 265 to 267 of 533, or at byte 0
        // of the shortest chunk allowed. It replaces samples, so the sizes used for the layout
        // stay the same.
        const unsigned char frameStart[] = {0xFF, 0xD8, 0xFF};
        std::copy(std::begin(frameStart), std::end(frameStart),
                  chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2 - 1));
    }

    // The movie atom's size does not depend on the offsets it holds.
    const std::size_t movieAtomSize = MovieAtomFor(options, movie, PlaceMedia(movie, 0)).size();
    // With the movie atom first, a free atom that holds V comes before it.
    const std::size_t firstFreeMinimum = kVOffset + 2 - kPreviewAtomSize;
    // The first free atom needs 94 + 2 - 20 = 76 bytes to reach past V. With a movie atom of 1000
    // bytes the media data header can come no earlier than 20 + 76 + 1000 = 1096, so V is at least
    // 1096 - 102 = 994.
    const std::size_t smallestV =
        options.MovieAtomFirst
            ? std::max<std::size_t>(kSmallestV, firstFreeMinimum + movieAtomSize +
                                                    kPreviewAtomSize - kMediaHeaderBehindV)
            : kSmallestV;
    // A smallest V of 70000 is capped at 65535 here, which the next check then refuses as too
    // small.
    const std::size_t v =
        options.V.value_or(static_cast<std::uint16_t>(std::min<std::size_t>(smallestV, 0xFFFF)));
    if (v < smallestV) {
        throw std::invalid_argument("V too small for this layout: at least " +
                                    std::to_string(smallestV));
    }
    movie.V = static_cast<std::uint16_t>(v);

    // For V 155 the header is at 257 and the payload, where the first frame lies, at 265.
    const std::size_t mediaStart = v + kMediaHeaderBehindV;
    const Layout layout = PlaceMedia(movie, mediaStart + kMediaHeaderSize);
    const std::vector<unsigned char> vBytes = {static_cast<unsigned char>(v >> 8),
                                               static_cast<unsigned char>(v)};

    AtomWriter w;
    // These fields must add up to kPreviewAtomSize, 8 + 4 + 2 + 4 + 2 = 20, because the places of
    // V and the media data are reckoned from it.
    const auto pnot = w.Begin("pnot");
    w.U32(0);       // modification date
    w.U16(0);       // version
    w.Type("PICT"); // type of the preview atom
    w.U16(1);       // its index
    w.End(pnot);

    const std::size_t inFront = mediaStart - kPreviewAtomSize;
    if (options.MovieAtomFirst) {
        // The free atom gives up as many bytes as the movie atom takes, so the media data still
        // starts at mediaStart, where the layout has put it. V is at 94 - 20 = 74 from the start
        // of this atom.
        FreeAtom(w, inFront - movieAtomSize, kVOffset - kPreviewAtomSize, vBytes);
        w.Bytes(MovieAtomFor(options, movie, layout));
    } else {
        FreeAtom(w, inFront, kVOffset - kPreviewAtomSize, vBytes);
    }

    const auto mdat = w.Begin("mdat");
    w.Bytes(movie.Payload());
    w.End(mdat);

    if (options.BytesAfterMedia != 0) {
        const std::size_t start = w.Begin("free");
        // The filler repeats JPEG start and end markers, so a reader that searches on behind the
        // media data finds frames that are not part of the movie.
        for (std::size_t i = kAtomHeaderSize; i < options.BytesAfterMedia; ++i) {
            static const unsigned char kMarkers[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0xFF, 0xD9};
            w.U8(kMarkers[i % sizeof kMarkers]);
        }
        w.End(start);
    }
    // Written last, the movie atom moves nothing in front of it, so the offsets it holds stay
    // true.
    if (!options.MovieAtomFirst) {
        w.Bytes(MovieAtomFor(options, movie, layout));
    }
    movie.File = std::move(w.Buffer());
    return movie;
}
