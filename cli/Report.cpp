/*
 * Builds each standard error line whole, newline included, and hands it to WriteText in one call.
 */
#include "cli/Report.h"

#include "cli/Console.h"
#include "framework/FailureMessage.h"

void Report(const std::string& where, const std::string& message) {
    WriteText(stderr, where + ": " + message + "\n");
}

void ReportFailure(const std::string& where) {
    WriteText(stderr, FailureLine(where) + "\n");
}
