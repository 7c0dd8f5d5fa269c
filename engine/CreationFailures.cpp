/*
 * Sums failure counts and words them for the user, with the folder and reason of the first
 * failure.
 */
#include "engine/CreationFailures.h"

#include "engine/CountText.h"

void CreationFailures::Add(const CreationFailures& later) {
    // Tested before the counts are added: afterwards Any() would be true and the first reason
    // would be lost.
    if (!Any() && later.Any()) {
        Folder = later.Folder;
        Reason = later.Reason;
    }
    Pictures += later.Pictures;
    SoundFiles += later.SoundFiles;
}

std::string CreationFailures::Message(const char* lineBreak) const {
    if (!Any()) {
        return {};
    }
    std::string what;
    if (Pictures > 0) {
        what = CountText(Pictures, "picture", "pictures");
    }
    if (SoundFiles > 0) {
        what += (what.empty() ? "" : " and ") + CountText(SoundFiles, "sound file", "sound files");
    }
    return what + " could not be created in " + Folder + "." + lineBreak + Reason;
}
