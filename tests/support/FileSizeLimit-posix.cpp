/*
 * Runs an extraction in a child process and lowers the file size limit from within its progress
 * reports, so that a write fails midway.
 */
#include "FileSizeLimit.h"

#include "ChildProcess.h"
#include "OpenDescriptors.h"
#include "RecordingReporter.h"
#include "engine/ExtractFromMovie.h"
#include "framework/FileException.h"

#include <csignal>

#include <sys/resource.h>

std::string JobUnderFileSizeLimit(const std::string& moviePath, const ExtractionOptions& options,
                                  const std::string& outputFolder, std::uint64_t limit) {
    // The ignored signal and the lowered limit are process-wide, so they must stay in the child.
    return RunInChild([&]() -> std::string {
        // A write past the limit then fails with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        const int before = OpenDescriptorCount();
        RecordingReporter reporter;
        reporter.onReport = [limit](std::size_t index) {
            if (index == 2) {
                const rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
        };
        try {
            ExtractFromMovie(moviePath, options, reporter, {outputFolder});
        } catch (const CFileException& e) {
            // Counted once the exception has unwound the job, when its local objects have already
            // released their files.
            const int after = OpenDescriptorCount();
            return e.GetErrorMessage() + (after == before ? "" : " (files left open)");
        }
        return "no exception";
    });
}
