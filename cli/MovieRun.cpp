/*
 * Holds what the work on each movie shares: messages to standard error, summary lines to standard
 * output, and the choice of output folder.
 */
#include "cli/MovieRun.h"

#include "cli/Console.h"
#include "framework/FailureMessage.h"
#include "framework/FileSystem.h"
#include "framework/PathParts.h"

void Report(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

void ReportFailure(const std::string& where) {
    WriteText(stderr, FailureLine(where) + "\n");
}

void SummaryOutput::Write(const std::string& text) {
    // After one failed write the rest are dropped, so the failure is told once.
    if (m_failed) {
        return;
    }
    if (const std::string problem = WriteText(stdout, text); !problem.empty()) {
        m_failed = true;
        Report("korvex-cli", "cannot write the summary: " + problem);
    }
}

std::string OutputFolderFor(const MovieTask& task) {
    if (task.Line.OutputFolder.empty()) {
        return FolderPart(task.MoviePath);
    }
    std::string folder = task.Line.OutputFolder;
    for (const std::string& subfolder : task.Subfolders) {
        // Each level is made before the next: "out" with "a" and "b" makes out/a, then b inside
        // it.
        folder = JoinPath(folder, subfolder);
        MakeFolder(folder);
    }
    return folder;
}
