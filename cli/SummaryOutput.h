#pragma once

#include <string>

// Standard output, where the summary lines go: the interface for scripts, so
// a write that fails there (a full disk under a redirection) fails the run.
// The failure is told once on standard error; later lines are not tried.
class SummaryOutput {
  public:
    void Write(const std::string& text);
    bool Failed() const { return m_failed; }

  private:
    bool m_failed = false;
};
