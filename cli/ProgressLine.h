#pragma once

#include "engine/JobReporter.h"

#include <cstdio>
#include <string>

// The job's reporter for the command line: one line on a terminal, redrawn in
// place at every pass with, in a batch of several movies, which movie of how
// many, then the movie's display name, the percent and the frames found so
// far:
//   [2/5] clip.mov  45%  12 frames
// It counts the passes whether it draws or not.
class ProgressLine : public JobReporter {
  public:
    // Draws on stream only when visible; a line never takes more than
    // columns - 1 columns, so that it cannot wrap.
    ProgressLine(std::FILE* stream, bool visible, int columns);

    // Starts the count for the next movie, the number-th (from 1) of count.
    void Begin(const std::string& displayName, std::size_t number = 1, std::size_t count = 1);

    void ReportPass(int percent, const std::string& statusText) override;

    // Shows the movie done: 100 % and every frame found.
    void Complete();

    // Erases the line, so that other output starts at the left margin.
    void Clear();

    // The frames a completed job walked: the job reports one pass per frame
    // and one more, in which it finds none (no pass at all for an empty
    // payload).
    long long FramesWalked() const { return m_passes > 0 ? m_passes - 1 : 0; }

  private:
    void Show(int percent);
    void Draw(const std::string& text);

    std::FILE* m_stream;
    bool m_visible;
    int m_columns;
    std::string m_displayName;
    std::string m_position; // "[2/5] " in a batch, else empty
    long long m_passes = 0;
    std::size_t m_shownColumns = 0; // of the line now on screen
};
