#pragma once

#include "engine/JobReporter.h"

#include <functional>
#include <string>
#include <vector>

// Keeps every report of a job; onReport, when set, runs after each one with
// the report's index (0 for the first pass), to change the world between passes.
class RecordingReporter : public JobReporter {
  public:
    struct Report {
        int percent;
        std::string text;
    };

    void ReportPass(int percent, const std::string& statusText) override {
        reports.push_back({percent, statusText});
        if (onReport) {
            onReport(reports.size() - 1);
        }
    }

    std::vector<Report> reports;
    std::function<void(std::size_t)> onReport;
};
