#pragma once

#include "engine/JobReporter.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

// The job's reporter for the command line: one line on a terminal, redrawn in
// place with, in a batch of several movies, which movie of how many, then the
// movie's display name, the percent and the frames found so far, and, in a
// batch whose size is known, the batch's percent by bytes and, from a second
// into the batch on, the time left at the pace so far:
//   [2/5] clip.mov  45%  12 frames  all 31%, 2:10 left
// It is drawn at a movie's first pass and by Complete, and in between at
// most once every kRedrawInterval: a redraw a frame costs a terminal (and a
// connection to it) more than the frame itself. It counts the passes whether
// it draws or not.
class ProgressLine : public JobReporter {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Whether the result lines written so far still wait for their reader.
    using Unread = std::function<bool()>;
    static constexpr std::chrono::milliseconds kRedrawInterval{100};

    // Draws on stream only when visible; a line never takes more than
    // columns - 1 columns, so that it cannot wrap. clock tells the time for
    // the pace of redraws (the steady clock when empty).
    ProgressLine(std::FILE* stream, bool visible, int columns, Clock clock = {});

    // Starts a batch of movies of totalBytes bytes in all: the batch's clock
    // starts now.
    void BeginBatch(std::uint64_t totalBytes);

    // Starts the count for the next movie, the number-th (from 1) of count,
    // of movieBytes bytes; the movie before it counts as done.
    void Begin(const std::string& displayName, std::size_t number = 1, std::size_t count = 1,
               std::uint64_t movieBytes = 0);

    void ReportPass(int percent, const std::string& statusText) override;

    // Shows the movie done: 100 % and every frame found.
    void Complete();

    // Erases the line, so that other output starts at the left margin.
    void Clear();

    // Result lines go to a reader that shows them on this terminal after
    // they were written (standard output a pipe to tee): after each
    // ClearForResult the line is not drawn again until unread() is false and
    // then kRedrawInterval has gone by, so that the reader's copy of the
    // result never lands behind a new line. Where the pipe cannot tell
    // (unread() always false), the interval alone holds the line back.
    void HoldForResults(Unread unread);

    // Erases the line before a result line is written (Clear); held back
    // after it when HoldForResults asks.
    void ClearForResult();

  private:
    // The frames a completed walk found: the walk reports one pass per frame
    // and one more, in which it finds none (no pass at all for an empty
    // payload). Where the payload does not begin with a frame, the job's walk
    // yields the first frame twice (its picture is written twice) and the
    // repair's yields the sound in front in a pass of its own: each counts
    // one frame more, as the pass numbers in the status do.
    long long FramesWalked() const { return m_passes > 0 ? m_passes - 1 : 0; }
    // While held back after a result: true, and the line is not drawn.
    bool Held();
    void Show(int percent);
    // "  all 31%, 2:10 left" in a batch whose size is known, else empty.
    std::string BatchText(int percent) const;
    void Draw(const std::string& text);

    std::FILE* m_stream;
    bool m_visible;
    int m_columns;
    std::string m_displayName;
    std::string m_position; // "[2/5] " in a batch, else empty
    Clock m_clock;
    long long m_passes = 0;
    std::size_t m_shownColumns = 0; // of the line now on screen
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::chrono::steady_clock::time_point m_batchStart{};
    std::uint64_t m_batchBytes = 0;
    std::uint64_t m_doneBytes = 0; // of the movies before this one
    std::uint64_t m_movieBytes = 0;
    bool m_inBatch = false;
    Unread m_unread;        // empty: no reader is waited for
    bool m_holding = false; // since the last result, until its reader took it
    std::optional<std::chrono::steady_clock::time_point> m_resultTaken;
};
