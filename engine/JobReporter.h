#pragma once

#include <string>

// Receives the job's progress: called once at the start of every pass, before
// the pass searches, and at no other time. No file of the job is open during
// the call.
class JobReporter {
  public:
    virtual ~JobReporter() = default;

    // percent: 0 to 99. statusText: the whole two-line status, UTF-8.
    virtual void ReportPass(int percent, const std::string& statusText) = 0;
};
