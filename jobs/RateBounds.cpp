#include "jobs/RateBounds.h"

namespace {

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
