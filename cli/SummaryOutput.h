#pragma once

#include "cli/ProgressLine.h"

#include <string>

// Standard output, where the summary lines go: the interface for scripts, so
// a write that fails there (a full disk under a redirection) fails the run.
// The failure is told once on standard error; later lines are not tried.
// Every line is written with progress cleared (ProgressLine::ClearForResult),
// whatever standard output is, so that no line shows behind it.
class SummaryOutput {
  public:
    explicit SummaryOutput(ProgressLine& progress) : m_progress(progress) {}
    void Write(const std::string& text);
    bool Failed() const { return m_failed; }

  private:
    ProgressLine& m_progress;
    bool m_failed = false;
};
