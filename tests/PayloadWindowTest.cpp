#include "engine/PayloadWindow.h"

#include "framework/File.h"
#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t kWindow = 16;
constexpr std::uint64_t kOffset = 7; // the payload's place in the movie

// A movie of 7 bytes of header, then a payload of 100 bytes 0, 1, 2, ...
struct Movie {
    Movie() {
        Bytes bytes(kOffset, 0xEE);
        for (int i = 0; i < 100; ++i) {
            bytes.push_back(static_cast<unsigned char>(i));
        }
        WriteFile(folder / "movie", bytes);
        file.Open(folder / "movie", CFile::modeRead);
        area.Offset = kOffset;
        area.Count = area.ClaimedCount = 100;
    }
    static Bytes Payload(std::int64_t start, std::int64_t end) {
        Bytes bytes;
        for (std::int64_t i = start; i < end; ++i) {
            bytes.push_back(static_cast<unsigned char>(i));
        }
        return bytes;
    }

    TempFolder folder;
    CFile file;
    DataArea area;
};

Bytes AsBytes(std::span<const unsigned char> span) {
    return {span.begin(), span.end()};
}

} // namespace

// The bytes from KeepFrom's position stay in the window as it moves on, when
// they leave at least half a window for new ones; a frame that began further
// back is no longer held (and is copied from the movie).
TEST(PayloadWindow, KeepsTheBytesFromTheKeptPositionWhenHalfAWindowIsLeft) {
    const struct {
        std::int64_t keep;
        bool kept;
    } cases[] = {{10, true}, {8, true}, {7, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("keep from " + std::to_string(c.keep));
        Movie movie;
        PayloadWindow window(movie.file, movie.area, kWindow);
        ASSERT_EQ(AsBytes(window.At(0)), Movie::Payload(0, 16));
        window.KeepFrom(c.keep);
        // Asking for the byte behind the window moves it on.
        const auto at = window.At(16, 3);
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(at[0], 16);
        EXPECT_EQ(AsBytes(window.Held({c.keep, 17})),
                  c.kept ? Movie::Payload(c.keep, 17) : Bytes{});
    }
}

// Every range is written with the payload's own bytes: from the window when
// it holds them, else copied from the movie (a range behind the window, one
// longer than the window, one across a refill).
TEST(PayloadWindow, WritesEveryRangeWithThePayloadsBytes) {
    const struct {
        const char* name;
        std::int64_t at; // the walk's position before the write
        ByteRange range;
    } cases[] = {
        {"held", 20, {20, 30}},
        {"behind the window", 50, {10, 20}},
        {"longer than the window", 0, {0, 40}},
        {"across the window's end", 30, {40, 60}},
        {"up to the payload's end", 90, {85, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie;
        PayloadWindow window(movie.file, movie.area, kWindow);
        window.KeepFrom(c.at);
        window.At(c.at);
        const std::string path = movie.folder / "out";
        {
            CFile out;
            ASSERT_EQ(out.CreateNew(path), CFile::CreateResult::Created);
            EXPECT_TRUE(window.WriteRange(out, c.range, nullptr));
            out.Close();
        }
        EXPECT_EQ(ReadFile(path), Movie::Payload(c.range.Start, c.range.End));
        // The walk goes on where it was.
        EXPECT_EQ(window.At(c.at)[0], static_cast<unsigned char>(c.at));
    }
}
