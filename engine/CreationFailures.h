#pragma once

#include <cstdint>
#include <string>

// Output files that could not be created, which a job skips and goes on:
// how many of each kind, and the system's reason for the first of them, with
// the folder it was to go in.
struct CreationFailures {
    std::int64_t Pictures = 0;
    std::int64_t SoundFiles = 0;
    std::string Folder; // of the first name that could not be created
    std::string Reason; // the message for that name, naming it

    bool Any() const { return Pictures > 0 || SoundFiles > 0; }
    // Adds the counts of later; the first reason stays.
    void Add(const CreationFailures& later);
    // One sentence and the reason, for the user: "2 pictures and 1 sound file
    // could not be created in FOLDER.\nREASON". Empty when none failed.
    std::string Message(const char* lineBreak = "\n") const;
};
