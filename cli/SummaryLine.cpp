/*
 * Builds the result lines for an extraction and for a repair as text, leaving the writing to the
 * caller. Output files are cut down to their names by NamePart, while displayName is used as
 * given.
 */
#include "cli/SummaryLine.h"

#include "engine/ChooseRepairRates.h"
#include "engine/CountText.h"
#include "framework/PathParts.h"

std::string SummaryLine(const std::string& displayName, const ExtractionOptions& options,
                        const JobSummary& summary, bool interrupted) {
    std::string line =
        displayName + "\t" + CountText(summary.PicturesWritten, "picture", "pictures");
    // Tested before the empty file name, so that "no sound file made" is said only when sound was
    // asked for.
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
    // Added last, so the fields before it keep their places; it is the fourth or fifth field,
    // depending on the sound.
    if (interrupted) {
        line += "\tinterrupted";
    }
    return line + "\n";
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
