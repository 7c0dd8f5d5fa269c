/*
 * Runs an extraction in a child process whose output space is cut by a file size limit, a small
 * tmpfs, or both. The limit falls either before the job or from its progress report; the outcome
 * travels back as a string.
 */
#include "FullDisk.h"

#include "ChildProcess.h"
#include "OpenDescriptors.h"
#include "RecordingReporter.h"
#include "framework/FileException.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// Lowers the soft and the hard limit together, for the whole process.
void LimitFileSize(std::uint64_t limit) {
    const rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &small);
}

} // namespace

std::string JobOnFullDisk(const std::string& moviePath, const ExtractionOptions& options,
                          const JobSettings& settings, const FullDisk& full,
                          const std::string& keepIn) {
    return RunInChild([&]() -> std::string {
        const std::string& folder = settings.OutputFolder;
        if (full.FilesystemBytes != 0) {
            const std::string size = "size=" + std::to_string(full.FilesystemBytes);
            // The order matters: a private namespace first, then no propagation of mounts out of
            // it, then the tmpfs over the output folder. The chain stops at the first call that
            // fails.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("korvex-small", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                return std::string("unavailable: cannot mount a small filesystem: ") +
                       std::strerror(errno);
            }
        }
        // A write past the limit then fails with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        const int before = OpenDescriptorCount();
        RecordingReporter reporter;
        reporter.onReport = [&full](std::size_t index) {
            if (index == full.FromReport) {
                LimitFileSize(full.FileSizeLimit);
            }
        };
        // Here the limit must be in force before ExtractFromMovie runs, so it cannot wait for a
        // report.
        if (full.FromReport == kBeforeTheJob) {
            LimitFileSize(full.FileSizeLimit);
        }
        std::string message = "no exception";
        try {
            ExtractFromMovie(moviePath, options, reporter, settings);
        } catch (const CFileException& e) {
            message = e.GetErrorMessage();
        }
        // Counted before the copying below opens files of its own.
        if (OpenDescriptorCount() != before) {
            message += " (files left open)";
        }
        if (full.FilesystemBytes != 0) {
            // copy_file throws when its target exists, so keepIn must not already hold these
            // names. A file size limit set above applies to the copies too.
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::filesystem::copy_file(entry.path(),
                                           std::filesystem::path(keepIn) / entry.path().filename());
            }
        }
        return message;
    });
}
