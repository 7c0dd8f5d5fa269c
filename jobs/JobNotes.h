#pragma once

#include "engine/ExtractFromMovie.h"
#include "engine/ReadMovieDescription.h"

#include <string>
#include <vector>

// What a movie's job ends with beyond its outputs, in the words every front
// end shows: each front end adds the movie's path in front and its own advice
// behind.

// What was asked but not made, on one line: how many pictures and sound
// files could not be created, in which folder, and the system's reason for
// the first of them. None when all was made.
std::vector<std::string> Shortfalls(const JobSummary& summary);

// What a completed movie left to doubt though nothing failed, one message per
// finding (none when all is well): the movie is cut short (its media data
// claims more bytes than the file holds), or the frames walked
// (summary.FramesWalked) differ in number from the video samples that the
// movie's description lists (when it lists them). Each ends with a full stop.
std::vector<std::string> Warnings(const JobSummary& summary, const MovieDescription& description);

// The sound of a WAV job written raw instead, and why (ChooseWavRate's
// problem), without a full stop: the front end adds what the user may do.
std::string RawSoundNote(const std::string& wavProblem);

// Whether a repair may give the walked movie something it lacks: its
// description is lost, or the job warned of it (cut short, or its frames
// differ in number from its description's).
bool RepairMayHelp(const MovieDescription& description, const std::vector<std::string>& warnings);
