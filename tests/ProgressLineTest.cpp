#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// What the progress line wrote, through a real stream.
class Written {
  public:
    Written() : m_file(std::tmpfile(), &std::fclose) {}
    std::FILE* Stream() const { return m_file.get(); }
    std::string Text() const {
        std::rewind(m_file.get());
        std::string text;
        for (int c; (c = std::fgetc(m_file.get())) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

  private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> m_file;
};

// A clock that moves on by step at every look, so that the pace of redraws
// is checked without waiting.
ProgressLine::Clock Ticking(std::chrono::milliseconds step) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

// Enough for every pass to be drawn.
const auto kSlow = std::chrono::seconds(1);

TEST(ProgressLine, FitsTheTerminalAndBlanksWhatALongerLineLeft) {
    const struct {
        std::string name;
        std::size_t number, count;
        int columns;
        std::string firstDraw;
    } cases[] = {
        {"clip.mov", 1, 1, 80, "\rclip.mov  0%  0 frames"},
        {"clip.mov", 2, 5, 80, "\r[2/5] clip.mov  0%  0 frames"},
        // 25 columns, one spare: the name keeps its end behind "...".
        {"a-very-long-movie-name.mov", 1, 1, 26, "\r...name.mov  0%  0 frames"},
        {"a-very-long-movie-name.mov", 12, 99, 34, "\r[12/99] ...name.mov  0%  0 frames"},
        // Cyrillic letters take two bytes but one column each.
        {"\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE-long-name.mov", 1, 1, 26, "\r...name.mov  0%  0 frames"},
        {"\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.mov", 1, 1, 23,
         "\r\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.mov  0%  0 frames"},
        // East Asian wide characters take two columns each: 日本語の動画.mov
        // is 16 columns wide, and a cut keeps whole characters only.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB.mov", 1, 1, 31,
         "\r\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB.mov  0%  0 "
         "frames"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB.mov", 1, 1, 26,
         "\r...\xE5\x8B\x95\xE7\x94\xBB.mov  0%  0 frames"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB.mov", 1, 1, 23,
         "\r....mov  0%  0 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written out;
        ProgressLine line(out.Stream(), true, c.columns, Ticking(kSlow));
        line.Begin(c.name, c.number, c.count);
        line.ReportPass(0, "status");
        EXPECT_EQ(out.Text(), c.firstDraw);
    }

    const Written out;
    ProgressLine line(out.Stream(), true, 80, Ticking(kSlow));
    line.Begin("a.mov");
    for (int pass = 0; pass < 10; ++pass) {
        line.ReportPass(pass * 10, "status");
    }
    line.Begin("b.mov"); // a shorter line than "a.mov  90%  9 frames"
    line.ReportPass(0, "status");
    line.Clear();
    const std::string text = out.Text();
    EXPECT_NE(text.find("\ra.mov  90%  9 frames\rb.mov  0%  0 frames \r"), std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 21), "\r" + std::string(19, ' ') + "\r");
}

TEST(ProgressLine, CountsTheFramesFoundAndEndsAtAHundredPercent) {
    const Written out;
    ProgressLine line(out.Stream(), true, 80, Ticking(kSlow));
    line.Begin("clip.mov");
    // The job reports before each pass: three frames and the pass that finds none.
    for (const int percent : {0, 30, 60, 99}) {
        line.ReportPass(percent, "status");
    }
    line.Complete();
    EXPECT_EQ(out.Text(),
              "\rclip.mov  0%  0 frames\rclip.mov  30%  1 frame\rclip.mov  60%  2 frames"
              "\rclip.mov  99%  3 frames\rclip.mov  100%  3 frames");
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondButAlwaysAtTheStartAndTheEnd) {
    const Written out;
    // 30 ms a pass: passes 1, 5, 9 are drawn (at 30, 150 and 270 ms), then
    // the end, though it comes only 30 ms after the last redraw.
    ProgressLine line(out.Stream(), true, 80, Ticking(std::chrono::milliseconds(30)));
    line.Begin("clip.mov");
    for (int pass = 0; pass < 10; ++pass) {
        line.ReportPass(pass * 10, "status");
    }
    line.Complete();
    line.Begin("next.mov"); // a new movie is drawn at once
    line.ReportPass(0, "status");
    line.ReportPass(50, "status");
    EXPECT_EQ(out.Text(), "\rclip.mov  0%  0 frames\rclip.mov  40%  4 frames"
                          "\rclip.mov  80%  8 frames\rclip.mov  100%  9 frames"
                          "\rnext.mov  0%  0 frames  ");
}

// Where a reader copies the result lines onto the terminal later (tee), the
// line stays away after each one until the reader has taken it and the
// redraw interval has gone by since; without that reader (results on the
// terminal itself, or in a file) the next movie is drawn at once.
TEST(ProgressLine, AfterAResultWaitsForItsReaderWhereOneCopiesIt) {
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader ? "a reader copies the results" : "no reader");
        const Written out;
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        const auto wait = [&](std::chrono::milliseconds elapsed) { *now += elapsed; };
        bool unread = false;
        ProgressLine line(out.Stream(), true, 80, [now] { return *now; });
        if (reader) {
            line.HoldForResults([&] { return unread; });
        }
        line.Begin("a.mov");
        line.ReportPass(0, "status");
        line.ClearForResult(); // a.mov's result is written
        unread = true;
        line.Begin("b.mov");
        line.ReportPass(0, "status"); // unread: held
        wait(std::chrono::seconds(5));
        line.ReportPass(10, "status"); // unread however long: held
        unread = false;
        line.ReportPass(20, "status"); // just taken: held
        wait(std::chrono::milliseconds(99));
        line.Complete(); // the end as well
        line.ClearForResult();
        unread = true;
        line.Begin("c.mov");
        line.ReportPass(0, "status");
        unread = false;
        line.ReportPass(10, "status");
        wait(std::chrono::milliseconds(100));
        line.ReportPass(20, "status"); // taken a redraw interval ago: drawn
        line.Complete();
        const auto clear = [](std::size_t columns) {
            return "\r" + std::string(columns, ' ') + "\r";
        };
        EXPECT_EQ(out.Text(),
                  reader
                      ? "\ra.mov  0%  0 frames" + clear(19) +
                            "\rc.mov  20%  2 frames\rc.mov  100%  2 frames"
                      : "\ra.mov  0%  0 frames" + clear(19) +
                            "\rb.mov  0%  0 frames\rb.mov  10%  1 frame\rb.mov  100%  2 frames" +
                            clear(21) +
                            "\rc.mov  0%  0 frames\rc.mov  20%  2 frames\rc.mov  100%  2 frames");
    }
}

// Hidden (no terminal), the line writes nothing: the frames found reach the
// user through the movie's summary line.
TEST(ProgressLine, DrawsNothingWhenHidden) {
    const Written out;
    ProgressLine line(out.Stream(), false, 80);
    line.Begin("clip.mov");
    for (int pass = 0; pass < 4; ++pass) {
        line.ReportPass(pass * 25, "status");
    }
    line.Complete();
    line.Clear();
    EXPECT_EQ(out.Text(), "");
}

} // namespace

// In a batch of known size the line also shows the batch's percent by bytes
// and, from a second into the batch on, the time left at the pace so far.
TEST(ProgressLine, ShowsTheBatchsShareAndTheTimeLeft) {
    const Written out;
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    ProgressLine line(out.Stream(), true, 120, [now] { return *now; });
    const auto at = [&](std::chrono::milliseconds elapsed) {
        *now = std::chrono::steady_clock::time_point{} + elapsed;
    };
    line.BeginBatch(4000); // a movie of 1000 bytes, then one of 3000
    line.Begin("a.mov", 1, 2, 1000);
    line.ReportPass(0, "status");
    at(std::chrono::milliseconds(500));
    line.Complete(); // a quarter done after half a second: too soon to tell
    at(std::chrono::milliseconds(1000));
    line.Begin("b.mov", 2, 2, 3000);
    line.ReportPass(50, "status"); // 2500 of 4000 bytes in 1 s: 0.6 s left
    at(std::chrono::milliseconds(3000));
    line.ReportPass(90, "status"); // 3700 of 4000 in 3 s: 0.24 s left
    at(std::chrono::seconds(3600));
    line.ReportPass(99, "status"); // 3970 of 4000 in an hour: 27 s left
    const std::string text = out.Text();
    for (const char* drawn :
         {"\r[1/2] a.mov  0%  0 frames  all 0%", "\r[1/2] a.mov  100%  0 frames  all 25%",
          "\r[2/2] b.mov  50%  0 frames  all 62%, 0:01 left",
          "\r[2/2] b.mov  90%  1 frame  all 92%, 0:00 left",
          "\r[2/2] b.mov  99%  2 frames  all 99%, 0:27 left"}) {
        EXPECT_NE(text.find(drawn), std::string::npos) << drawn << " in " << text;
    }

    // A single movie, or a batch of unknown size, shows none of it.
    const Written alone;
    ProgressLine single(alone.Stream(), true, 120, [now] { return *now; });
    single.BeginBatch(1000);
    single.Begin("a.mov", 1, 1, 1000);
    single.ReportPass(50, "status");
    EXPECT_EQ(alone.Text(), "\ra.mov  50%  0 frames");
}

// The batch's share and the time left at their edges: a movie's last bytes
// below a hundred count, and an hour or more left shows its hours. Each row
// draws one pass at elapsed into the batch, in the first or second movie.
TEST(ProgressLine, ShowsTheBatchAtItsEdges) {
    const struct {
        std::uint64_t first, second; // the movies' bytes
        std::size_t movie;           // 1 or 2: the movie whose pass is drawn
        int percent;
        std::chrono::milliseconds elapsed;
        std::string batch;
    } cases[] = {
        // The share: whole bytes below a hundred are not dropped.
        {99, 1, 1, 100, std::chrono::milliseconds(0), "  all 99%"},
        {99, 1, 2, 100, std::chrono::milliseconds(0), "  all 100%"},
        {199, 1, 1, 50, std::chrono::milliseconds(0), "  all 49%"}, // 99 of 200
        {1099, 901, 1, 100, std::chrono::milliseconds(0), "  all 54%"},
        {1000, 3000, 2, 0, std::chrono::milliseconds(0), "  all 25%"},
        // The time left: half the batch done, as much left as went by.
        {1000, 1000, 1, 100, std::chrono::milliseconds(999), "  all 50%"}, // too soon
        {1000, 1000, 1, 100, std::chrono::seconds(1), "  all 50%, 0:01 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(59), "  all 50%, 0:59 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(60), "  all 50%, 1:00 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(3599), "  all 50%, 59:59 left"},
        {1000, 1000, 1, 100, std::chrono::milliseconds(3599499), "  all 50%, 59:59 left"},
        {1000, 1000, 1, 100, std::chrono::milliseconds(3599500), "  all 50%, 1:00:00 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(3600), "  all 50%, 1:00:00 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(3601), "  all 50%, 1:00:01 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(3660), "  all 50%, 1:01:00 left"},
        {1000, 1000, 1, 100, std::chrono::seconds(35999), "  all 50%, 9:59:59 left"},
        {1000, 1000, 1, 100, std::chrono::hours(100), "  all 50%, 100:00:00 left"},
        // Nothing done yet: no pace to go by.
        {1000, 1000, 1, 0, std::chrono::seconds(10), "  all 0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        const Written out;
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        ProgressLine line(out.Stream(), true, 120, [now] { return *now; });
        line.BeginBatch(c.first + c.second);
        line.Begin("a.mov", 1, 2, c.first);
        if (c.movie == 2) {
            line.Begin("b.mov", 2, 2, c.second);
        }
        *now += c.elapsed;
        line.ReportPass(c.percent, "status");
        const std::string expected = " frames" + c.batch;
        const std::string text = out.Text();
        ASSERT_GE(text.size(), expected.size());
        EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
    }
}
