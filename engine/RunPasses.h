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
// when the walker has no more; Stopped when stop was raised before a pass,
// when visit returned false, or when a walker that looks at stop inside its
// pass ended it for the stop. A stop raised during the last pass's report of
// a walker that does not look inside finds the walk done: Walked, as every
// output is whole. Throws what the walker and visit throw.
//
// A walker offers HasMore(), ProgressPercent(), PassNumber() and NextPass()
// as FrameSplitter does, and Stopped() when it looks at stop inside a pass.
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
            if constexpr (requires { walker.Stopped(); }) {
                return walker.Stopped() ? WalkOutcome::Stopped : WalkOutcome::Walked;
            }
            return WalkOutcome::Walked;
        }
        if (!visit(*ranges)) {
            return WalkOutcome::Stopped;
        }
    }
    return WalkOutcome::Walked;
}
