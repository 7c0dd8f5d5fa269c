/*
 * Tests what ReadMovieDescription learns from a movie atom: the number of video samples, the frame
 * rate and the sound format. Small helpers nest atoms in an AtomWriter, from single tables up to a
 * whole file in the camera's order, and the tests then vary the tracks or overwrite single sizes
 * and counts. Describe writes the bytes to a temporary file, reads them and compares the result
 * with an independent reference before the test checks its own expectations. Further tests cover
 * the limit on atoms looked at, the file position and, where the build has them, playable movies.
 */
#include "engine/ReadMovieDescription.h"

#include "engine/AtomWriter.h"
#include "framework/File.h"
#include "support/ExpectedDescription.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#ifdef KORVEX_HAVE_TEST_MOVIES
#include "support/TestMovieLayouts.h"
#endif

namespace {

// The whole number sits in the upper 16 bits, so 8000 is stored as 0x1F400000. The shift is
// unsigned because a rate such as 44100 << 16 does not fit a signed 32-bit int.
constexpr std::uint32_t kRate8000 = 8000u << 16; // 16.16 fixed

// Reads one file without comparing it to the reference; the test of the atom limit calls this
// directly. Locals are destroyed in reverse order, so movie is gone before folder.
MovieDescription ReadDescription(const Bytes& file) {
    const TempFolder folder;
    const std::string path = folder / "m.mov";
    WriteFile(path, file);
    CFile movie(path, CFile::modeRead);
    return ReadMovieDescription(movie);
}

// The comparison is an EXPECT because a gtest ASSERT cannot stand in a function that returns a
// value; after a mismatch the caller's own checks still run.
MovieDescription Describe(const Bytes& file) {
    const MovieDescription description = ReadDescription(file);
    // The fuzz target's reference must read these cases the same way.
    EXPECT_TRUE(description == ExpectedDescription(file));
    return description;
}

// These 4 bytes follow the 8-byte atom header, so the fields of such an atom begin at offset 12.
// The damage test counts on that when it sets the entry count at stsd + 12.
void FullHeader(AtomWriter& w) {
    w.U32(0); // version and flags
}

// A media's handler: what kind of track it is.
void Handler(AtomWriter& w, std::string_view subtype) {
    const auto hdlr = w.Begin("hdlr");
    FullHeader(w);
    w.Type("mhlr"); // component type
    // The kind stands at offset 16 of the atom: 8 bytes of header, 4 of version and flags, 4 of
    // component type. A handler cut to 16 bytes therefore ends just before it.
    w.Type(subtype);
    w.Zeros(12); // manufacturer, flags, flags mask
    w.PascalString("");
    w.End(hdlr);
}

// The sample size table: count samples that differ in size.
void SampleSizes(AtomWriter& w, std::uint32_t count) {
    const auto stsz = w.Begin("stsz");
    FullHeader(w);
    w.U32(0); // sample size: one per sample follows
    // The count is at offset 16, so a table cut to 16 bytes loses it. With 300 samples the whole
    // atom takes 20 + 4 * 300 = 1220 bytes.
    w.U32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        w.U32(1000 + i);
    }
    w.End(stsz);
}

// The format is written as an atom type, so it needs exactly four characters; the blank in "raw "
// is part of it.
struct SoundFields {
    std::string_view format = "raw ";
    std::uint16_t channels = 1;
    std::uint16_t bits = 8;
    std::uint32_t rate = kRate8000;
};

void SoundSampleDescription(AtomWriter& w, const SoundFields& sound) {
    const auto stsd = w.Begin("stsd");
    FullHeader(w);
    w.U32(1); // one entry
    // The entry takes 8 + 28 = 36 bytes and ends with the table, at 16 + 36 = 52. The damage test
    // sets its size to 35 and 37, one byte off on either side.
    const auto entry = w.Begin(sound.format);
    w.Zeros(6); // reserved
    w.U16(1);   // data reference index
    w.U16(0);   // version
    w.U16(0);   // revision level
    w.U32(0);   // vendor
    w.U16(sound.channels);
    w.U16(sound.bits);
    w.U16(0); // compression id
    w.U16(0); // packet size
    w.U32(sound.rate);
    w.End(entry);
    w.End(stsd);
}

// trak/mdia with a handler, then minf/stbl holding what table writes.
void Track(AtomWriter& w, std::string_view subtype, const std::function<void(AtomWriter&)>& table) {
    const auto trak = w.Begin("trak");
    const auto mdia = w.Begin("mdia");
    Handler(w, subtype);
    // The handler inside minf has the same atom type as the media's own, so a reader has to tell
    // the two apart by their parent.
    const auto minf = w.Begin("minf");
    const auto dhlr = w.Begin("hdlr"); // the data handler: no track kind
    FullHeader(w);
    w.Type("dhlr");
    w.Type("alis");
    w.Zeros(13);
    w.End(dhlr);
    const auto stbl = w.Begin("stbl");
    // table writes into the open stbl through the same writer, so it must end each atom it begins
    // before it returns; otherwise the atoms would not nest.
    table(w);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);
}

// Writes neither a media header nor a time-to-sample table, so this track has a sample count but
// gives no frame rate.
void VideoTrack(AtomWriter& w, std::uint32_t frames) {
    Track(w, "vide", [&](AtomWriter& t) { SampleSizes(t, frames); });
}

void SoundTrack(AtomWriter& w, const SoundFields& sound = {}) {
    Track(w, "soun", [&](AtomWriter& t) {
        SoundSampleDescription(t, sound);
        const auto stsz = t.Begin("stsz");
        FullHeader(t);
        t.U32(1);     // every sample one byte
        t.U32(48000); // samples: not the video's count
        t.End(stsz);
    });
}

// tracks runs while moov is still open, so what it writes lies inside the movie atom; a function
// that writes nothing makes a movie atom without tracks.
void MovieAtom(AtomWriter& w, const std::function<void(AtomWriter&)>& tracks) {
    const auto moov = w.Begin("moov");
    const auto mvhd = w.Begin("mvhd");
    w.Zeros(100);
    w.End(mvhd);
    tracks(w);
    w.End(moov);
}

// The video track goes first, so the first stsz and hdlr in the movie atom are the video's, which
// the damage test relies on. kMovieAtomLooks is counted for these two tracks and has to be checked
// again when they change.
void TwoTracks(AtomWriter& w) {
    VideoTrack(w, 300);
    SoundTrack(w);
}

// pnot, media data, then the movie atom: the camera's order.
Bytes CameraOrder(const std::function<void(AtomWriter&)>& tracks) {
    // pnot takes 8 + 12 = 20 bytes and mdat 8 + 500 = 508, so mdat begins at 20 and moov at 528.
    AtomWriter w;
    const auto pnot = w.Begin("pnot");
    w.Zeros(12);
    w.End(pnot);
    const auto mdat = w.Begin("mdat");
    w.Zeros(500);
    w.End(mdat);
    MovieAtom(w, tracks);
    return std::move(w.Buffer());
}

// The big-endian 32-bit value at offset set to value.
Bytes With32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    // bytes is a copy, so the caller's movie stays whole for the next case. The highest byte goes
    // first: 0x10000 is written as 0, 1, 0, 0. An offset too near the end makes at throw.
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
    return bytes;
}

// Where the first atom of type starts (its size field), after from.
std::size_t AtomStart(const Bytes& bytes, std::string_view type, std::size_t from = 0) {
    // Searches plain bytes instead of walking the atoms, so it finds nested ones too, but would
    // also take the same four letters inside data for an atom. i stands on the type, 4 bytes
    // behind the atom's start, so an atom that begins at from itself is found.
    for (std::size_t i = from + 4; i + 4 <= bytes.size(); ++i) {
        if (std::equal(type.begin(), type.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
            return i - 4;
        }
    }
    throw std::invalid_argument("no such atom");
}

} // namespace

TEST(ReadMovieDescription, FindsTheMovieAtomWhereverItStands) {
    const Bytes camera = CameraOrder(TwoTracks);
    // This is 20. The failing cases overwrite the size field here, or the 64-bit size 8 bytes on,
    // so the movie atom at 528 stays intact but cannot be reached.
    const std::size_t mdat = AtomStart(camera, "mdat");

    AtomWriter moovFirst;
    MovieAtom(moovFirst, TwoTracks);
    const auto mdat2 = moovFirst.Begin("mdat");
    moovFirst.Zeros(10);
    moovFirst.End(mdat2);

    AtomWriter longSize; // a media data atom with a 64-bit size in front
    longSize.U32(1);
    longSize.Type("mdat");
    longSize.U32(0);
    // The low half of the 64-bit size: 16 bytes of header and 40 of data, which puts the movie
    // atom at 56.
    longSize.U32(16 + 40);
    longSize.Zeros(40);
    MovieAtom(longSize, TwoTracks);

    AtomWriter toTheEnd; // a movie atom of size 0 reaches to the file's end
    MovieAtom(toTheEnd, TwoTracks);
    toTheEnd.Buffer() = With32(toTheEnd.Buffer(), 0, 0);

    const struct {
        const char* name;
        Bytes file;
        // Both tracks sit in the one movie atom, so a case finds both or neither.
        bool found;
    } cases[] = {
        {"behind the media data", camera, true},
        {"in front of the media data", moovFirst.Buffer(), true},
        {"behind an atom with a 64-bit size", longSize.Buffer(), true},
        {"of size 0, up to the end of the file", toTheEnd.Buffer(), true},
        // The walk cannot go past an atom it cannot size.
        {"behind an atom of size 7", With32(camera, mdat, 7), false},
        {"behind a 64-bit size below its header", With32(With32(camera, mdat, 1), mdat + 8, 0),
         false},
        {"behind media data cut short", With32(camera, mdat, 0x00FFFFFF), false},
        {"behind media data of size 0, which takes the rest", With32(camera, mdat, 0), false},
        {"no file at all", {}, false},
        {"seven bytes", Bytes(camera.begin(), camera.begin() + 7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MovieDescription description = Describe(c.file);
        EXPECT_EQ(description.VideoSamples.has_value(), c.found);
        EXPECT_EQ(description.Sound.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*description.VideoSamples, 300u);
            EXPECT_EQ(description.Sound->Format, "raw ");
            EXPECT_EQ(description.Sound->Version, 0);
            EXPECT_EQ(description.Sound->Channels, 1);
            EXPECT_EQ(description.Sound->BitsPerSample, 8);
            EXPECT_EQ(description.Sound->SampleRate, kRate8000);
        }
    }
}

TEST(ReadMovieDescription, TellsTheTracksByTheirMediaHandler) {
    const SoundFields stereo{"twos", 2, 16, 44100u << 16};
    const struct {
        const char* name;
        std::function<void(AtomWriter&)> tracks;
        // No count and a count of 0 are different results: a video track with an empty table gives
        // 0, a movie without a video track nullopt.
        std::optional<std::uint32_t> videoSamples;
        std::optional<std::string> soundFormat;
    } cases[] = {
        {"sound first",
         [](AtomWriter& w) {
             SoundTrack(w);
             VideoTrack(w, 12);
         },
         12, "raw "},
        {"the first of two video tracks",
         [](AtomWriter& w) {
             VideoTrack(w, 5);
             VideoTrack(w, 6);
             SoundTrack(w);
         },
         5, "raw "},
        {"the first of two sound tracks",
         [&](AtomWriter& w) {
             SoundTrack(w, stereo);
             SoundTrack(w);
             VideoTrack(w, 1);
         },
         1, "twos"},
        {"no sound track", [](AtomWriter& w) { VideoTrack(w, 7); }, 7, std::nullopt},
        {"no video track", [](AtomWriter& w) { SoundTrack(w); }, std::nullopt, "raw "},
        {"no track", [](AtomWriter&) {}, std::nullopt, std::nullopt},
        {"a track of another kind only",
         [](AtomWriter& w) { Track(w, "text", [](AtomWriter& t) { SampleSizes(t, 9); }); },
         std::nullopt, std::nullopt},
        {"zero frames", [](AtomWriter& w) { VideoTrack(w, 0); }, 0, std::nullopt},
        {"the first video track with a sample size table",
         [](AtomWriter& w) {
             // An empty stbl gives no count, and the reader must go on to the next video track
             // instead of stopping at the first.
             Track(w, "vide", [](AtomWriter&) {});
             VideoTrack(w, 3);
         },
         3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MovieDescription description = Describe(CameraOrder(c.tracks));
        EXPECT_EQ(description.VideoSamples, c.videoSamples);
        // An ASSERT, because the lines below read both optionals; a mismatch ends the whole test,
        // not just this case.
        ASSERT_EQ(description.Sound.has_value(), c.soundFormat.has_value());
        if (description.Sound) {
            EXPECT_EQ(description.Sound->Format, *c.soundFormat);
        }
    }

    // The cases above compare only the format. This movie's channels, bits and rate all differ
    // from the defaults in SoundFields, so a field read from the wrong place shows.
    const MovieDescription twos =
        Describe(CameraOrder([&](AtomWriter& w) { SoundTrack(w, stereo); }));
    ASSERT_TRUE(twos.Sound);
    EXPECT_EQ(twos.Sound->Channels, 2);
    EXPECT_EQ(twos.Sound->BitsPerSample, 16);
    EXPECT_EQ(twos.Sound->SampleRate, 44100u << 16);
}

// A video track whose media header gives timeScale and whose time-to-sample
// table has entries entries, the first lasting duration.
void RatedVideoTrack(AtomWriter& w, std::uint32_t timeScale, std::uint32_t entries,
                     std::uint32_t duration) {
    // The rate is timeScale / duration: 600 units a second at 40 units a frame make 15 frames a
    // second.
    const auto trak = w.Begin("trak");
    const auto mdia = w.Begin("mdia");
    const auto mdhd = w.Begin("mdhd");
    FullHeader(w);
    w.U32(0); // creation time
    w.U32(0); // modification time
    w.U32(timeScale);
    w.U32(duration * 10); // duration
    w.U32(0);             // language and quality
    w.End(mdhd);
    Handler(w, "vide");
    const auto minf = w.Begin("minf");
    const auto stbl = w.Begin("stbl");
    const auto stts = w.Begin("stts");
    FullHeader(w);
    w.U32(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        w.U32(10);           // samples
        // The entries differ on purpose: with a duration of 40 the second one holds 41, so taking
        // any but the first gives a wrong rate.
        w.U32(duration + i); // each lasting
    }
    w.End(stts);
    SampleSizes(w, 10);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);
}

TEST(ReadMovieDescription, ReadsTheFrameRateOfTheFirstVideoTrackThatGivesOne) {
    const struct {
        const char* name;
        std::function<void(AtomWriter&)> tracks;
        // The two numbers are expected as the file has them, not reduced: {600, 40} does not
        // become {15, 1}. A zero in either, or a table without entries, gives no rate.
        std::optional<FrameRate> expected;
    } cases[] = {
        {"15 a second", [](AtomWriter& w) { RatedVideoTrack(w, 15, 1, 1); }, FrameRate{15, 1}},
        {"600 units, 40 a frame, the first entry of two",
         [](AtomWriter& w) { RatedVideoTrack(w, 600, 2, 40); }, FrameRate{600, 40}},
        {"no entry", [](AtomWriter& w) { RatedVideoTrack(w, 15, 0, 1); }, std::nullopt},
        {"time scale 0", [](AtomWriter& w) { RatedVideoTrack(w, 0, 1, 1); }, std::nullopt},
        {"duration 0", [](AtomWriter& w) { RatedVideoTrack(w, 15, 1, 0); }, std::nullopt},
        {"no media header or table", [](AtomWriter& w) { VideoTrack(w, 3); }, std::nullopt},
        {"the second video track when the first gives none",
         [](AtomWriter& w) {
             // This track has a sample count but no rate, so the search for a rate must go on past
             // a track that already gave its count.
             VideoTrack(w, 3);
             RatedVideoTrack(w, 30, 1, 1);
         },
         FrameRate{30, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(CameraOrder(c.tracks)).Frames, c.expected);
    }
}

TEST(ReadMovieDescription, LeavesOutWhatIsDamaged) {
    const Bytes good = CameraOrder(TwoTracks);
    // The searches below start here or later, so they cannot match anything in the atoms in front
    // of the movie atom.
    const std::size_t moov = AtomStart(good, "moov");
    const std::size_t videoStsz = AtomStart(good, "stsz", moov);
    const std::size_t stsd = AtomStart(good, "stsd", moov);
    const std::size_t entry = stsd + 16; // behind its header, version, flags and count
    const std::size_t firstTrak = AtomStart(good, "trak", moov);
    const std::size_t firstHdlr = AtomStart(good, "hdlr", firstTrak);

    const struct {
        const char* name;
        Bytes file;
        // Expected for each track separately: damage inside one track must leave the other
        // readable, while a track that overruns the movie atom, or a movie atom that overruns the
        // file, loses both.
        bool video;
        bool sound;
    } cases[] = {
        {"intact", good, true, true},
        {"sample size table too short for its count", With32(good, videoStsz, 16), false, true},
        {"sample size table beyond its parent", With32(good, videoStsz, 0x10000), false, true},
        {"no sample description", With32(good, stsd + 12, 0), true, false},
        {"sample description shorter than a sound one", With32(good, entry, 35), true, false},
        {"sample description beyond its table", With32(good, entry, 37), true, false},
        {"handler too short to tell the kind", With32(good, firstHdlr, 16), false, true},
        {"movie atom's first track beyond the movie atom", With32(good, firstTrak, 0x10000), false,
         false},
        {"movie atom cut by the file's end", Bytes(good.begin(), good.end() - 1), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MovieDescription description = Describe(c.file);
        EXPECT_EQ(description.VideoSamples.has_value(), c.video);
        EXPECT_EQ(description.Sound.has_value(), c.sound);
    }
}

TEST(ReadMovieDescription, LooksAtNoMoreThanTenThousandAtoms) {
    const auto behindFreeAtoms = [](int count) {
        AtomWriter w;
        for (int i = 0; i < count; ++i) {
            // An empty atom of 8 bytes, which costs the reader one look.
            w.End(w.Begin("free"));
        }
        MovieAtom(w, TwoTracks);
        return std::move(w.Buffer());
    };
    // Reading the movie atom of two tracks costs 10 looks at atoms: in front
    // of it, 9,990 free atoms make 10,000 in all.
    constexpr int kMovieAtomLooks = 10;
    const struct {
        // The total, with the looks at the movie atom included: 10,001 puts 9,991 free atoms in
        // front of it. The limit is inclusive, so 10,000 still succeeds.
        int looks;
        bool read;
    } cases[] = {{9999, true}, {10000, true}, {10001, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(
            ReadDescription(behindFreeAtoms(c.looks - kMovieAtomLooks)).VideoSamples.has_value(),
            c.read)
            << c.looks << " atoms looked at";
    }
}

TEST(ReadMovieDescription, LeavesTheFilePositionAlone) {
    const TempFolder folder;
    const std::string path = folder / "m.mov";
    WriteFile(path, CameraOrder(TwoTracks));
    CFile movie(path, CFile::modeRead);
    // 21 is neither the start of the file nor the start of an atom, as mdat begins at 20, so a
    // reader that does not restore the position is unlikely to end up here by chance.
    movie.Seek(21, CFile::begin);
    EXPECT_TRUE(ReadMovieDescription(movie).VideoSamples);
    // A seek by 0 from the current position moves nothing and returns where the file stands.
    EXPECT_EQ(movie.Seek(0, CFile::current), 21u);
}

#ifdef KORVEX_HAVE_TEST_MOVIES

// The playable test movies, whose movie atom players read.
TEST(ReadMovieDescription, ReadsThePlayableTestMovies) {
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
        SCOPED_TRACE(layout.name);
        const TestMovie movie = BuildTestMovie(layout.options);
        const MovieDescription description = Describe(movie.File);
        // The expected values come from the frames and options the movie was built with, so they
        // hold for each layout without numbers written here.
        EXPECT_EQ(description.VideoSamples, movie.Frames.size());
        // The time scale is the frame rate itself and a frame lasts one unit, so 15 frames a
        // second are read as {15, 1}.
        EXPECT_EQ(description.Frames,
                  (FrameRate{static_cast<std::uint32_t>(layout.options.FramesPerSecond), 1}));
        ASSERT_TRUE(description.Sound);
        EXPECT_EQ(description.Sound->Format, "raw ");
        EXPECT_EQ(description.Sound->Channels, 1);
        EXPECT_EQ(description.Sound->BitsPerSample, 8);
        EXPECT_EQ(description.Sound->SampleRate,
                  static_cast<std::uint32_t>(layout.options.SoundRate) << 16);
    }
}

#endif
