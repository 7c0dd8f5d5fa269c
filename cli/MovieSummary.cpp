#include "cli/MovieSummary.h"

#include "engine/ChooseRepairRates.h"
#include "engine/CountText.h"
#include "framework/PathParts.h"

std::string SummaryLine(const std::string& displayName, const ExtractionOptions& options,
                        const JobSummary& summary, bool interrupted) {
    std::string line =
        displayName + "\t" + CountText(summary.PicturesWritten, "picture", "pictures");
    if (options.GetSound != 1) {
        line += "\tno sound asked";
    } else if (summary.SoundFile.empty()) {
        line += "\tno sound file made";
    } else {
        // Appended piece by piece: "\t" + a temporary trips GCC 12's
        // -Wrestrict at -O3 (a false alarm, fatal under -Werror).
        line += '\t';
        line += NamePart(summary.SoundFile);
        line += '\t';
        line += CountText(static_cast<long long>(summary.SoundBytes), "byte", "bytes");
    }
    if (interrupted) {
        line += "\tinterrupted";
    }
    return line + "\n";
}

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

std::string RepairSummaryLine(const std::string& displayName, const std::string& repairedPath,
                              long long frames, const RepairRates& rates) {
    std::string line = displayName;
    line += '\t';
    line += NamePart(repairedPath);
    line += '\t';
    line += CountText(frames, "frame", "frames");
    line += '\t';
    line += FramesPerSecondText(rates.Frames);
    line += " fps\t";
    line += std::to_string(rates.SoundRate);
    line += " Hz\n";
    return line;
}
