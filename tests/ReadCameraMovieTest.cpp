/*
 * Tests how ReadCameraMovie finds the media data in a movie file: where the payload starts, how
 * many bytes of it are there and how many the atom claims. MovieBuilder makes a movie's bytes,
 * Read writes them to a temporary file and runs the reader on it, and the ReadResult keeps those
 * bytes beside the area found. Payload cuts the area out of them, so it may be called only once
 * the area is known to be set. The cases cover normal headers, sizes that are cut or have a
 * special meaning, and files that must be refused.
 */
#include "engine/ReadCameraMovie.h"

#include "framework/File.h"
#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct ReadResult {
    std::optional<DataArea> area;
    bool leftOpen;
    Bytes file;

    // The bytes the area names in the file.
    Bytes Payload() const {
        // The length below is Count, not ClaimedCount: an atom of size 158 claims 150 bytes where
        // the file holds 100, and copying 150 would run past the end of the vector.
        const auto from = file.begin() + static_cast<std::ptrdiff_t>(area->Offset);
        return Bytes(from, from + area->Count);
    }
};

ReadResult Read(const TempFolder& folder, const Bytes& movie) {
    const std::string path = folder / "m.mov";
    WriteFile(path, movie);
    CFile file(path, CFile::modeRead);
    // The false only holds the place until the reader has returned; whether the file was left open
    // must be asked while file still exists in this function.
    ReadResult result{ReadCameraMovie(file), false, movie};
    result.leftOpen = file.IsOpen();
    return result;
}

} // namespace

TEST(ReadCameraMovie, LoadsThePayloadBehindTheMediaHeader) {
    TempFolder folder;
    const Bytes payload = Concat({Frame(20, 0x01), Sound(9, 0x80)});
    const Bytes nextAtom = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    const struct {
        std::uint16_t v;
        Bytes trailer;
    } cases[] = {
        {155, {}},        // empty variable block: payload at 265
        {156, nextAtom},  // bytes behind the atom stay out
        {4660, nextAtom}, // header at 4762, payload at 4770
        {65535, {}},      // header at 65637
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        MovieBuilder movie;
        movie.v = c.v;
        movie.payload = payload;
        movie.trailer = c.trailer;
        const Bytes bytes = movie.Build();
        // Checks the builder before the reader: all that stands in front of the payload, the
        // 8-byte media header included, comes to V + 110 bytes, so V = 155 puts the payload at
        // 265.
        ASSERT_EQ(bytes.size(), c.v + 110u + payload.size() + c.trailer.size());

        const ReadResult result = Read(folder, bytes);
        ASSERT_TRUE(result.area);
        EXPECT_EQ(result.area->Offset, c.v + 110u);
        EXPECT_EQ(result.Payload(), payload);
        EXPECT_TRUE(result.leftOpen); // its owner, the job, closes it
    }
}

TEST(ReadCameraMovie, PayloadSizeFollowsTheAtomSizeAndTheFile) {
    TempFolder folder;
    const Bytes payload = Sound(100, 0x55);
    const struct {
        const char* name;
        std::int64_t atomSize;
        // The atom size counts its own 8-byte header: 50 leaves 42 bytes, while 158 claims 150 and
        // gets the 100 that are there.
        std::int64_t expectedCount;
    } cases[] = {
        {"A = 8: header only", 8, 0},
        {"A shorter than the bytes there", 50, 42},
        {"atom cut by the end of the file", 158, 100},
        {"huge A in a small file", 0xFFFFFFFF, 100},
    };
    // ClaimedCount is what the atom claims, whatever the file holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder movie;
        movie.payload = payload;
        movie.atomSize = c.atomSize;
        const ReadResult result = Read(folder, movie.Build());
        ASSERT_TRUE(result.area);
        EXPECT_EQ(result.area->Count, c.expectedCount);
        EXPECT_EQ(result.area->ClaimedCount, c.atomSize - 8);
        EXPECT_EQ(result.Payload(), Bytes(payload.begin(), payload.begin() + c.expectedCount));
    }
}

TEST(ReadCameraMovie, RefusesWhatDoesNotBeginLikeTheCamerasMovies) {
    TempFolder folder;
    MovieBuilder good;
    good.payload = Frame(10, 0x01);
    const Bytes goodBytes = good.Build();
    // Each case changes a fresh copy of the good movie, so a refusal can come only from what that
    // case sets.
    const auto with = [&](auto change) {
        MovieBuilder movie = good;
        change(movie);
        return movie.Build();
    };
    const auto prefix = [&](std::size_t size) {
        // size must not exceed goodBytes.size(). The longest prefix, 264, is one byte short of the
        // payload's start at 265, so the media header is incomplete.
        return Bytes(goodBytes.begin(), goodBytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"preview size 21", with([](MovieBuilder& m) { m.previewSize = 21; })},
        {"preview size 0x114", with([](MovieBuilder& m) { m.previewSize = 0x114; })},
        {"type pnou", with([](MovieBuilder& m) { m.previewType = "pnou"; })},
        {"type qnot", with([](MovieBuilder& m) { m.previewType = "qnot"; })},
        {"type PNOT", with([](MovieBuilder& m) { m.previewType = "PNOT"; })},
        {"V = 154", with([](MovieBuilder& m) { m.v = 154; })},
        {"V = 0", with([](MovieBuilder& m) { m.v = 0; })},
        {"A = 7", with([](MovieBuilder& m) { m.atomSize = 7; })},
        {"A = 2", with([](MovieBuilder& m) { m.atomSize = 2; })},
        {"A = 1 cut inside its 64-bit size", with([](MovieBuilder& m) {
             m.atomSize = 1;
             m.payload = {0, 0, 0};
         })},
        {"A = 1 and a 64-bit size below 16", with([](MovieBuilder& m) {
             // The 64-bit size counts the 8-byte header and its own 8 bytes, so 16 is the smallest
             // possible value and 15 is refused.
             m.atomSize = 1;
             m.payload = {0, 0, 0, 0, 0, 0, 0, 15};
         })},
        {"empty file", {}},
        {"3 bytes", prefix(3)},
        {"size only", prefix(4)},
        {"19 bytes", prefix(19)},
        {"preview atom only", prefix(20)},
        {"inside the first block", prefix(100)},
        {"inside the second block", prefix(200)},
        {"inside the third block", prefix(255)},
        {"inside the media header", prefix(264)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = Read(folder, c.bytes);
        EXPECT_FALSE(result.area);
        EXPECT_TRUE(result.leftOpen);
    }
}

// Sizes with a meaning of their own: 0 runs to the end of the file (a
// recording cut off before the camera wrote the size), 1 puts a 64-bit size
// behind the type.
TEST(ReadCameraMovie, AtomSizeZeroRunsToTheEndAndOneHasASixtyFourBitSize) {
    TempFolder folder;
    const Bytes payload = Concat({Frame(20, 0x01), Sound(9, 0x80), Frame(5, 0x02)});
    const Bytes trailer = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    // Only the lowest byte of the big-endian size is filled, so 16 + payload.size() must stay
    // below 256; a longer payload would get a truncated size.
    const Bytes wideSize = {0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(16 + payload.size())};
    const struct {
        const char* name;
        std::int64_t atomSize;
        Bytes body; // behind the 8-byte header
        Bytes trailer;
        // 265 is 155 + 110, with the V the builder uses by itself; a 64-bit size takes 8 bytes
        // more and moves the payload to 273.
        std::uint64_t offset;
        Bytes expected;
    } cases[] = {
        {"size 0: everything behind the header", 0, payload, trailer, 265,
         Concat({payload, trailer})},
        {"size 0, nothing behind the header", 0, {}, {}, 265, {}},
        {"size 1: the 64-bit size counts the 16-byte header", 1, Concat({wideSize, payload}),
         trailer, 273, payload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder movie;
        movie.atomSize = c.atomSize;
        movie.payload = c.body;
        movie.trailer = c.trailer;
        const ReadResult result = Read(folder, movie.Build());
        ASSERT_TRUE(result.area);
        EXPECT_EQ(result.area->Offset, c.offset);
        EXPECT_EQ(result.area->ClaimedCount, result.area->Count); // nothing is missing
        EXPECT_EQ(result.Payload(), c.expected);
    }
}
