#pragma once

#include "engine/ExtractionOptions.h"

#include <cstdint>
#include <string>

// Runs the job in a child process whose files may grow to limit bytes from
// the third pass on, as on a disk that fills up mid-movie. Gives the message
// of the file error that ended the job, with " (files left open)" added when
// the job did not close every file on its way out; "no exception" when the
// job completed. POSIX only.
std::string JobUnderFileSizeLimit(const std::string& moviePath, const ExtractionOptions& options,
                                  const std::string& outputFolder, std::uint64_t limit);
