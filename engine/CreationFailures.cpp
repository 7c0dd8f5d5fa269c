#include "engine/CreationFailures.h"

namespace {

std::string Count(std::int64_t n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

} // namespace

void CreationFailures::Add(const CreationFailures& later) {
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
        what = Count(Pictures, "picture", "pictures");
    }
    if (SoundFiles > 0) {
        what += (what.empty() ? "" : " and ") + Count(SoundFiles, "sound file", "sound files");
    }
    return what + " could not be created in " + Folder + "." + lineBreak + Reason;
}
