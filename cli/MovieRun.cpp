#include "cli/MovieRun.h"

#include "cli/Console.h"
#include "framework/FailureMessage.h"
#include "framework/FileException.h"
#include "framework/FileSystem.h"
#include "framework/PathParts.h"

void Report(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

void ReportFailure(const std::string& where) {
    const FailureMessage message = CurrentFailureMessage();
    bool named = false;
    try {
        throw;
    } catch (const CFileException& failure) {
        named = failure.m_strFileName == where;
    } catch (...) {
    }
    if (named) {
        WriteText(stderr, std::string(message.Text()) + "\n");
    } else {
        Report(where, message.Text());
    }
}

void SummaryOutput::Write(const std::string& text) {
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
        folder = JoinPath(folder, subfolder);
        MakeFolder(folder);
    }
    return folder;
}
