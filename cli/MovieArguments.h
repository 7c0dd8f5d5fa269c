#pragma once

#include <string>
#include <vector>

// What one MOVIE argument stands for.
struct MovieArgument {
    std::vector<std::string> Movies; // the paths to take apart, in order
    std::string Problem;             // when not empty: why the argument stands for none, one line
};

// Expands one argument:
// - a folder: every regular file directly in it whose name ends in ".mov" in
//   any case, in name order (MovieNameOrder); a folder without one is a
//   problem;
// - a name that exists: itself;
// - on Windows, a pattern with "*" or "?" in its last part: the files it
//   matches, in name order; a pattern that matches nothing is a problem;
// - anything else: itself, for the job to report why it cannot be opened.
// Throws CFileException when a folder cannot be read.
MovieArgument ExpandMovieArgument(const std::string& argument);

// Name order: letters compared without regard to case (A to Z only), then,
// for names equal that way, byte by byte; so "b.mov" comes after "A.MOV".
bool MovieNameOrder(const std::string& a, const std::string& b);
