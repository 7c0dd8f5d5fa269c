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
    const bool damaged = !summary.MediaHeaderFound;
    if (damaged) {
        // What the layout leads to is no media data: its "size" is a frame's
        // bytes, and the frames in front of where it leads are missed.
        std::string message = "the camera's layout is damaged: it leads to byte " +
                              std::to_string(summary.MediaHeaderAt) +
                              ", where no media data atom stands";
        if (cutShort) {
            message += ", and the size read there (" +
                       CountText(summary.ClaimedPayloadBytes + 8, "byte", "bytes") +
                       ") does not fit the file (" + std::to_string(summary.FileBytes) + ")";
        }
        message += framesWalked > 0 ? "; frames were found from byte " +
                                          std::to_string(summary.FirstFrameAt) + " on."
                                    : "; no frame was found behind it.";
        messages.push_back(std::move(message));
    } else if (cutShort) {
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
                           : damaged  ? "those in front of where the damaged layout leads were "
                                        "missed"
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
