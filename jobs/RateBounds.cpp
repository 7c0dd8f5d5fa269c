/*
 * Checks the rates a user gives for a repair, as numbers or as text, against one upper bound each.
 * Both checks rest on GivenWithin, and an empty string tells the caller that nothing is wrong.
 */
#include "jobs/RateBounds.h"

#include <algorithm>

namespace {

// 0 passes as not given. The range is tested before the conversion, so NaN, negative and huge
// values never reach a cast they would make undefined; 12.5 is cut to 12 and fails.
bool GivenWithin(double rate, std::uint32_t most) {
    return rate == 0 || (rate >= 1 && rate <= most && rate == static_cast<std::uint32_t>(rate));
}

} // namespace

std::string RepairRatesProblem(double fps, double soundRate) {
    if (GivenWithin(fps, kMostFps) && GivenWithin(soundRate, kMostRepairSoundRate)) {
        return {};
    }
    return "The frame rate is a whole number from 1 to " + std::to_string(kMostFps) +
           ", the sound rate one from 1 to " + std::to_string(kMostRepairSoundRate) + " Hz.";
}

std::string FpsTextProblem(const std::string& text) {
    // Signs, spaces, exponents and empty text never reach std::stod. "0" is refused here, while
    // RepairRatesProblem takes 0 as not given.
    const bool digits =
        !text.empty() && text.size() <= 10 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Ten digits at most: the number fits a double exactly.
    if (const double fps = digits ? std::stod(text) : 0; fps != 0 && GivenWithin(fps, kMostFps)) {
        return {};
    }
    return text + " is not a whole number from 1 to " + std::to_string(kMostFps);
}
