/*
 * Builds a complete QuickTime movie in memory: a preview atom, filler, media data of alternating
 * JPEG frames and sound chunks, and a movie atom before or after the media. BuildTestMovie makes
 * the media first, runs MovieAtom once to learn its size, works out V and the place of the media
 * data, then runs it again with the real offsets. The atom functions append to one shared
 * AtomWriter, so the order of calls is the order of bytes, and an inner atom must be ended before
 * the one around it. Options that cannot be laid out throw std::invalid_argument.
 */
#include "TestMovie.h"

#include "AtomWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

// Movie time runs in 600ths of a second, so two seconds are 1200.
constexpr std::uint32_t kMovieTimeScale = 600;
// The size of the pnot atom written below: 8 bytes of header, then 4 + 2 + 4 + 2.
constexpr std::size_t kPreviewAtomSize = 20;
// Where the two bytes of V stand, counted from the file's start.
constexpr std::size_t kVOffset = 94;
// The mdat header starts this many bytes behind the value of V, so V alone fixes where the media
// data lies.
constexpr std::size_t kMediaHeaderBehindV = 102;
// With this V the mdat header starts at 155 + 102 = 257.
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
    const std::size_t n = frame.size();
    // The length is tested first because the indexes after it rely on it; 5 is a start marker of
    // three bytes and an end marker of two that share none. The start search begins at byte 1 to
    // pass over the frame's own marker, and the end search leaves out the last byte so that the
    // closing FF D9 does not match.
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
        // Time counts from the start of the movie and not of the chunk, so the tone runs on
        // without a jump between chunks.
        const double t = static_cast<double>(firstSample + i) / rate;
        // The swing of 90 around 128 keeps the values between 38 and 218.
        chunk[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
            128 + std::lround(90 * std::sin(2 * 3.14159265358979 * 440 * t)));
    }
    return chunk;
}

// Rounds down the sample position at which a frame starts. Chunk sizes are differences of these
// positions, so rounding never adds up: at 8000 Hz and 15 frames a second the positions 0, 533,
// 1066, 1600 give chunks of 533, 533 and 534.
std::int64_t SamplesBefore(std::int64_t frame, const TestMovieOptions& options) {
    return frame * options.SoundRate / options.FramesPerSecond;
}

void FullHeader(AtomWriter& w, std::uint32_t flags = 0) {
    w.U32(flags); // version 0 and flags
}

// Each track gets two of these: an "mhlr" naming the kind of media and a "dhlr" for how the data
// is reached.
void HandlerAtom(AtomWriter& w, std::string_view componentType, std::string_view subtype,
                 std::string_view name) {
    const auto hdlr = w.Begin("hdlr");
    FullHeader(w);
    w.Type(componentType);
    w.Type(subtype);
    w.U32(0); // manufacturer
    w.U32(0); // flags
    w.U32(0); // flags mask
    w.PascalString(name);
    w.End(hdlr);
}

// Says where the media data lies. Because flag 1 points to this same file, the alis atom needs no
// path behind its flags.
void DataInformation(AtomWriter& w) {
    const auto dinf = w.Begin("dinf");
    const auto dref = w.Begin("dref");
    FullHeader(w);
    w.U32(1); // one reference
    const auto alis = w.Begin("alis");
    FullHeader(w, 1); // flag 1: the media data is in this file
    w.End(alis);
    w.End(dref);
    w.End(dinf);
}

// movieDuration is in movie time, unlike the media header's duration. The video track passes
// volume 0 and the sound track 0x0100, which is 1.0 in 8.8 fixed point; sound has no width or
// height.
void TrackHeader(AtomWriter& w, std::uint32_t trackId, std::uint32_t movieDuration,
                 std::uint16_t volume, int width, int height) {
    const auto tkhd = w.Begin("tkhd");
    FullHeader(w, 0xF); // enabled, in movie, in preview, in poster
    w.U32(0);           // creation time
    w.U32(0);           // modification time
    w.U32(trackId);
    w.U32(0); // reserved
    w.U32(movieDuration);
    w.Zeros(8); // reserved
    w.U16(0);   // layer
    w.U16(0);   // alternate group
    w.U16(volume);
    w.U16(0); // reserved
    w.IdentityMatrix();
    w.U32(static_cast<std::uint32_t>(width) << 16); // 16.16 fixed
    w.U32(static_cast<std::uint32_t>(height) << 16);
    w.End(tkhd);
}

// duration counts in units of timeScale, which each track chooses for itself.
void MediaHeader(AtomWriter& w, std::uint32_t timeScale, std::uint32_t duration) {
    const auto mdhd = w.Begin("mdhd");
    FullHeader(w);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(timeScale);
    w.U32(duration);
    w.U16(0); // language
    w.U16(0); // quality
    w.End(mdhd);
}

// Offsets count from the start of the file, not of the media data. Each takes 4 bytes whatever its
// value, which keeps the atom's size independent of the layout.
void ChunkOffsets(AtomWriter& w, const std::vector<std::uint32_t>& offsets) {
    const auto stco = w.Begin("stco");
    FullHeader(w);
    w.U32(static_cast<std::uint32_t>(offsets.size()));
    for (const std::uint32_t offset : offsets) {
        w.U32(offset);
    }
    w.End(stco);
}

// File offsets of the chunks, with entry i of both lists belonging to frame i and the sound that
// goes with it.
struct Layout {
    std::vector<std::uint32_t> FrameOffsets;
    std::vector<std::uint32_t> SoundOffsets;
};

// Writes the video track with each frame as one sample in a chunk of its own, so the chunk offsets
// are simply the frame offsets.
void VideoTrack(AtomWriter& w, const TestMovieOptions& options, const TestMovie& movie,
                const Layout& layout, std::uint32_t movieDuration) {
    const auto trak = w.Begin("trak");
    TrackHeader(w, 1, movieDuration, 0, options.Picture.Width, options.Picture.Height);
    const auto mdia = w.Begin("mdia");
    // With the frame rate as time scale a frame lasts one unit and the duration is the frame
    // count: 30 frames at 15 a second are 30 units here, but 1200 in movie time.
    MediaHeader(w, static_cast<std::uint32_t>(options.FramesPerSecond),
                static_cast<std::uint32_t>(options.Frames));
    HandlerAtom(w, "mhlr", "vide", "Video Media Handler");
    const auto minf = w.Begin("minf");
    const auto vmhd = w.Begin("vmhd");
    FullHeader(w, 1);
    w.U16(0x40); // graphics mode: dither copy
    w.U16(0x8000);
    w.U16(0x8000);
    w.U16(0x8000); // opcolor
    w.End(vmhd);
    HandlerAtom(w, "dhlr", "alis", "Data Handler");
    DataInformation(w);
    const auto stbl = w.Begin("stbl");

    const auto stsd = w.Begin("stsd");
    FullHeader(w);
    w.U32(1); // one sample description
    const auto jpeg = w.Begin("jpeg");
    w.Zeros(6); // reserved
    w.U16(1);   // data reference index
    w.U16(0);   // version
    w.U16(0);   // revision level
    w.U32(0);   // vendor
    w.U32(0);   // temporal quality
    w.U32(512); // spatial quality: normal
    w.U16(static_cast<std::uint16_t>(options.Picture.Width));
    w.U16(static_cast<std::uint16_t>(options.Picture.Height));
    w.U32(0x00480000); // 72 dpi across, 16.16 fixed
    w.U32(0x00480000); // 72 dpi down
    w.U32(0);          // data size
    w.U16(1);          // frames per sample
    w.PascalString("Photo - JPEG", 32);
    w.U16(24);     // depth
    w.U16(0xFFFF); // no color table
    w.End(jpeg);
    w.End(stsd);

    const auto stts = w.Begin("stts");
    FullHeader(w);
    w.U32(1);
    w.U32(static_cast<std::uint32_t>(options.Frames)); // every frame lasts one
    w.U32(1);
    w.End(stts);

    const auto stsc = w.Begin("stsc");
    FullHeader(w);
    // One run is enough for the whole track, as it holds until another run starts.
    w.U32(1);
    w.U32(1); // from the first chunk on
    w.U32(1); // one frame per chunk
    w.U32(1); // sample description 1
    w.End(stsc);

    const auto stsz = w.Begin("stsz");
    FullHeader(w);
    w.U32(0); // sizes differ: one per frame follows
    // This count, the sizes below and the chunk offsets must agree, since each chunk holds one
    // frame.
    w.U32(static_cast<std::uint32_t>(movie.Frames.size()));
    for (const auto& frame : movie.Frames) {
        w.U32(static_cast<std::uint32_t>(frame.size()));
    }
    w.End(stsz);

    ChunkOffsets(w, layout.FrameOffsets);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);
}

// Writes the sound track as mono 8-bit samples. A sample is one byte, so a chunk's size in bytes
// is also its number of samples.
void SoundTrack(AtomWriter& w, const TestMovieOptions& options, const TestMovie& movie,
                const Layout& layout, std::uint32_t movieDuration) {
    std::uint32_t totalSamples = 0;
    for (const auto& chunk : movie.SoundChunks) {
        totalSamples += static_cast<std::uint32_t>(chunk.size());
    }
    const auto trak = w.Begin("trak");
    TrackHeader(w, 2, movieDuration, 0x0100, 0, 0);
    const auto mdia = w.Begin("mdia");
    // The sample rate serves as time scale, so the duration is the number of samples and each
    // lasts one unit.
    MediaHeader(w, static_cast<std::uint32_t>(options.SoundRate), totalSamples);
    HandlerAtom(w, "mhlr", "soun", "Sound Media Handler");
    const auto minf = w.Begin("minf");
    const auto smhd = w.Begin("smhd");
    FullHeader(w);
    w.U16(0); // balance
    w.U16(0); // reserved
    w.End(smhd);
    HandlerAtom(w, "dhlr", "alis", "Data Handler");
    DataInformation(w);
    const auto stbl = w.Begin("stbl");

    const auto stsd = w.Begin("stsd");
    FullHeader(w);
    w.U32(1);
    const auto raw = w.Begin("raw ");
    w.Zeros(6);                                                 // reserved
    w.U16(1);                                                   // data reference index
    w.U16(0);                                                   // version
    w.U16(0);                                                   // revision level
    w.U32(0);                                                   // vendor
    w.U16(1);                                                   // channels
    w.U16(8);                                                   // bits per sample
    w.U16(0);                                                   // compression id
    w.U16(0);                                                   // packet size
    // The rate fills the upper 16 bits, so it must not be above 65535; BuildTestMovie checks that.
    w.U32(static_cast<std::uint32_t>(options.SoundRate) << 16); // 16.16 fixed
    w.End(raw);
    w.End(stsd);

    const auto stts = w.Begin("stts");
    FullHeader(w);
    w.U32(1);
    w.U32(totalSamples);
    w.U32(1);
    w.End(stts);

    // One entry wherever the number of samples per chunk changes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // first chunk, samples
    // Chunks of 533, 533, 534 samples give the runs (1, 533) and (3, 534). Chunk numbers count
    // from 1, hence i + 1.
    for (std::size_t i = 0; i < movie.SoundChunks.size(); ++i) {
        const auto samples = static_cast<std::uint32_t>(movie.SoundChunks[i].size());
        if (runs.empty() || runs.back().second != samples) {
            runs.emplace_back(static_cast<std::uint32_t>(i + 1), samples);
        }
    }
    const auto stsc = w.Begin("stsc");
    FullHeader(w);
    w.U32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [firstChunk, samples] : runs) {
        w.U32(firstChunk);
        w.U32(samples);
        w.U32(1);
    }
    w.End(stsc);

    const auto stsz = w.Begin("stsz");
    FullHeader(w);
    w.U32(1); // every sample is one byte
    w.U32(totalSamples);
    w.End(stsz);

    ChunkOffsets(w, layout.SoundOffsets);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);
}

// Writes the whole movie atom for a given layout. Its size depends on the media and options but
// not on the offset values, so a call with provisional offsets measures it.
std::vector<unsigned char> MovieAtom(const TestMovieOptions& options, const TestMovie& movie,
                                     const Layout& layout) {
    // The product is formed in 64 bits so that a large frame count does not overflow before the
    // division, which rounds down.
    const auto movieDuration = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(options.Frames) * kMovieTimeScale / options.FramesPerSecond);
    AtomWriter w;
    const auto moov = w.Begin("moov");
    const auto mvhd = w.Begin("mvhd");
    FullHeader(w);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(kMovieTimeScale);
    w.U32(movieDuration);
    w.U32(0x00010000); // preferred rate 1.0
    w.U16(0x0100);     // preferred volume 1.0
    w.Zeros(10);       // reserved
    w.IdentityMatrix();
    w.Zeros(6 * 4); // preview, poster, selection and current times
    w.U32(3);       // next track id
    w.End(mvhd);
    VideoTrack(w, options, movie, layout, movieDuration);
    SoundTrack(w, options, movie, layout, movieDuration);
    w.End(moov);
    // Moves the bytes out of the writer, which is about to go, instead of copying them.
    return std::move(w.Buffer());
}

// Where every frame and chunk lies when the media payload starts at payloadStart.
Layout PlaceMedia(const TestMovie& movie, std::uint64_t payloadStart) {
    Layout layout;
    std::uint64_t at = payloadStart;
    // A frame is followed at once by its sound. Payload() must put the bytes in this same order,
    // or the offsets point at the wrong data.
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
        layout.FrameOffsets.push_back(static_cast<std::uint32_t>(at));
        at += movie.Frames[i].size();
        layout.SoundOffsets.push_back(static_cast<std::uint32_t>(at));
        at += movie.SoundChunks[i].size();
    }
    // Tested on the 64-bit position after the loop: offsets cut to 32 bits on the way are never
    // returned, because this throws.
    if (at > 0xFFFFFFFFu) {
        throw std::invalid_argument("movie too large for 32-bit chunk offsets");
    }
    return layout;
}

// A "free" atom of size bytes whose payload is zeros except for the given
// bytes at the given offset from the atom's start.
void FreeAtom(AtomWriter& w, std::size_t size, std::size_t at = 0,
              const std::vector<unsigned char>& bytes = {}) {
    const std::size_t start = w.Begin("free");
    // size counts the header too and must be at least 8, or the unsigned difference wraps.
    w.Zeros(size - kAtomHeaderSize);
    // Overwrites zeros already written, so the atom does not grow; at plus the number of bytes
    // must stay within size.
    std::copy(bytes.begin(), bytes.end(),
              w.Buffer().begin() + static_cast<std::ptrdiff_t>(start + at));
    w.End(start);
}

} // namespace

// Builds the movie in a fixed order: media, movie atom size, V, layout, then the file's atoms.
// Later steps use exact sizes from earlier ones, so the media must not change once it has been
// measured.
TestMovie BuildTestMovie(const TestMovieOptions& options) {
    // A frame rate no higher than the sound rate gives every frame at least one sound sample, and
    // the sound rate has to fit the 16 bits its description leaves for it.
    if (options.Frames < 1 || options.FramesPerSecond < 1 || options.SoundRate < 1 ||
        options.SoundRate > 65535 || options.FramesPerSecond > options.SoundRate) {
        throw std::invalid_argument("frames, frame rate or sound rate out of range");
    }
    // The bytes form a free atom, which cannot be smaller than its own header.
    if (options.BytesAfterMedia != 0 && options.BytesAfterMedia < kAtomHeaderSize) {
        throw std::invalid_argument("bytes after the media data must be 0 or at least 8");
    }

    TestMovie movie;
    for (int i = 0; i < options.Frames; ++i) {
        movie.Frames.push_back(EncodeTestJpeg(options.Picture, i));
        CheckFrameMarkers(movie.Frames.back());
        const std::int64_t first = SamplesBefore(i, options);
        // The chunk runs up to where the next frame starts, so the chunks join without gap or
        // overlap.
        movie.SoundChunks.push_back(
            SoundChunk(first, SamplesBefore(i + 1, options) - first, options.SoundRate));
    }
    if (options.FrameStartInSound) {
        std::vector<unsigned char>& chunk = movie.SoundChunks.front();
        if (chunk.size() < 3) {
            throw std::invalid_argument("the first sound chunk is too short for FF D8 FF");
        }
        const unsigned char frameStart[] = {0xFF, 0xD8, 0xFF};
        // Puts a start marker in the middle of the sound, which otherwise holds none. The size
        // stays the same, and a chunk of 3 bytes is filled from index 3 / 2 - 1 = 0.
        std::copy(std::begin(frameStart), std::end(frameStart),
                  chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2 - 1));
    }

    // The movie atom's size does not depend on the offsets it holds.
    const std::size_t movieAtomSize = MovieAtom(options, movie, PlaceMedia(movie, 0)).size();
    // With the movie atom first, a free atom that holds V comes before it.
    const std::size_t firstFreeMinimum = kVOffset + 2 - kPreviewAtomSize;
    // The first free atom must reach past V's two bytes, which takes 94 + 2 - 20 = 76 bytes. With
    // the movie atom in front, V must then be at least 76 + size + 20 - 102: for a movie atom of
    // 1500 bytes that is 1494.
    const std::size_t smallestV =
        options.MovieAtomFirst
            ? std::max<std::size_t>(kSmallestV, firstFreeMinimum + movieAtomSize +
                                                    kPreviewAtomSize - kMediaHeaderBehindV)
            : kSmallestV;
    // Without a requested V the smallest is used, cut to 16 bits' range. If the layout needs more
    // than that, the cut value falls below smallestV and the check below throws.
    const std::size_t v =
        options.V.value_or(static_cast<std::uint16_t>(std::min<std::size_t>(smallestV, 0xFFFF)));
    if (v < smallestV) {
        throw std::invalid_argument("V too small for this layout: at least " +
                                    std::to_string(smallestV));
    }
    movie.V = static_cast<std::uint16_t>(v);

    const std::size_t mediaStart = v + kMediaHeaderBehindV;
    // The payload starts behind the 8-byte mdat header: with V at 155 the atom starts at 257 and
    // its first frame at 265.
    const Layout layout = PlaceMedia(movie, mediaStart + kMediaHeaderSize);
    // High byte first: 155 is stored as 00 9B.
    const std::vector<unsigned char> vBytes = {static_cast<unsigned char>(v >> 8),
                                               static_cast<unsigned char>(v)};

    AtomWriter w;
    const auto pnot = w.Begin("pnot");
    w.U32(0);       // modification date
    w.U16(0);       // version
    w.Type("PICT"); // type of the preview atom
    w.U16(1);       // its index
    w.End(pnot);

    // The room between the preview atom and the mdat atom, which has to be filled exactly: 257 -
    // 20 = 237 bytes for a V of 155.
    const std::size_t inFront = mediaStart - kPreviewAtomSize;
    if (options.MovieAtomFirst) {
        // The free atom takes what the movie atom leaves, so the movie atom ends right where mdat
        // starts. The offset for V drops the 20 bytes of the preview atom because FreeAtom counts
        // from its own start.
        FreeAtom(w, inFront - movieAtomSize, kVOffset - kPreviewAtomSize, vBytes);
        w.Bytes(MovieAtom(options, movie, layout));
    } else {
        FreeAtom(w, inFront, kVOffset - kPreviewAtomSize, vBytes);
    }

    const auto mdat = w.Begin("mdat");
    // The first payload byte lands at mediaStart + 8, the position the layout was worked out for.
    w.Bytes(movie.Payload());
    w.End(mdat);

    if (options.BytesAfterMedia != 0) {
        const std::size_t start = w.Begin("free");
        // Starts at 8 because the atom's size includes its header. Given enough bytes, the filler
        // holds whole start and end markers outside the media data, which a search running on past
        // its end would find.
        for (std::size_t i = kAtomHeaderSize; i < options.BytesAfterMedia; ++i) {
            static const unsigned char kMarkers[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0xFF, 0xD9};
            w.U8(kMarkers[i % sizeof kMarkers]);
        }
        w.End(start);
    }
    if (!options.MovieAtomFirst) {
        // Placed last, the movie atom moves nothing in front of it, so the offsets inside it still
        // hold.
        w.Bytes(MovieAtom(options, movie, layout));
    }
    movie.File = std::move(w.Buffer());
    return movie;
}
