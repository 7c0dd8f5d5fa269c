#pragma once

#include "engine/JobReporter.h"
#include "engine/StatusText.h"

#include <atomic>
#include <optional>
#include <string>

enum class WalkOutcome { Walked, NotCameraMovie, Stopped };

// The pass loop every walk of a movie shares: before each pass it looks at
// stop (when given) and reports the walker's percent and the status text of
// displayName to reporter; then it hands the pass's ranges to visit. Walked
// when the walker has no more; Stopped when stop was raised before a pass or
// visit returned false. Throws what the walker and visit throw.
//
// A walker offers HasMore(), ProgressPercent(), PassNumber() and NextPass()
// as FrameSplitter does.
template <typename Walker, typename Visit>
WalkOutcome RunPasses(Walker& walker, const std::string& displayName, JobReporter& reporter,
                      const std::atomic<bool>* stop, Visit visit) {
    while (walker.HasMore()) {
        if (stop != nullptr && stop->load()) {
            return WalkOutcome::Stopped;
        }
        reporter.ReportPass(walker.ProgressPercent(), StatusText(displayName, walker.PassNumber()));
        const auto ranges = walker.NextPass();
        if (!ranges) {
            break;
        }
        if (!visit(*ranges)) {
            return WalkOutcome::Stopped;
        }
    }
    return WalkOutcome::Walked;
}
