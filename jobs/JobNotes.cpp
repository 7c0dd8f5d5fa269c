#include "jobs/JobNotes.h"

#include "engine/CountText.h"

std::vector<std::string> Shortfalls(const JobSummary& summary) {
    if (!summary.NotCreated.Any()) {
        return {};
    }
    return {summary.NotCreated.Message(" ")};
}

std::vector<std::string> Warnings(const JobSummary& summary, const MovieDescription& description) {
    const long long framesWalked = summary.FramesWalked;
    std::vector<std::string> messages;
    const bool cutShort = summary.PayloadBytes < summary.ClaimedPayloadBytes;
    if (cutShort) {
        messages.push_back("the movie is cut short: its media data claims " +
                           CountText(summary.ClaimedPayloadBytes, "byte", "bytes") +
                           ", the file holds " + std::to_string(summary.PayloadBytes) +
                           "; it was taken apart as far as it goes.");
    }
    if (description.VideoSamples && *description.VideoSamples != framesWalked) {
        const long long listed = *description.VideoSamples;
        // The walk goes by the JPEG markers alone: more frames than listed
        // come from 8-bit sound that looked like a frame's start; fewer from
        // a cut, else from a start marker that is not there as it should be.
        const char* hint = framesWalked > listed
                               ? "sound bytes may have looked like a frame's start"
                           : cutShort ? "the rest was cut off"
                                      : "a frame's start marker may be damaged or missing";
        messages.push_back(CountText(framesWalked, "frame", "frames") +
                           " found, but the movie's description lists " + std::to_string(listed) +
                           ": " + hint + ".");
    }
    return messages;
}

std::string RawSoundNote(const std::string& wavProblem) {
    return "the sound was written raw, not as a WAV file: " + wavProblem;
}

bool RepairMayHelp(const MovieDescription& description, const std::vector<std::string>& warnings) {
    return !description.VideoSamples || !warnings.empty();
}
