#pragma once

#include <string>

// Receives the job's progress: called once at the start of every pass, before
// the pass searches, and at no other time. No picture file of the job is open
// during the call; the movie and the sound file are, held for the whole job.
class JobReporter {
  public:
    virtual ~JobReporter() = default;

    // percent: 0 to 99. statusText: the whole two-line status, UTF-8.
    virtual void ReportPass(int percent, const std::string& statusText) = 0;
};
