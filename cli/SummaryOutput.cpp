/*
 * Writes result lines to standard output until a write fails, coordinating each with the progress
 * line.
 */
#include "cli/SummaryOutput.h"

#include "cli/Console.h"
#include "cli/Report.h"

void SummaryOutput::Write(const std::string& text) {
    if (m_failed) {
        return;
    }
    // Comes after the failure check, so a dropped line neither erases the progress line nor starts
    // a hold.
    m_progress.ClearForResult();
    if (const std::string problem = WriteText(stdout, text); !problem.empty()) {
        m_failed = true;
        Report("korvex-cli", "cannot write the summary: " + problem);
    }
}
