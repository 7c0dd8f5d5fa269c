#pragma once

#include "framework/FolderMovies.h"

#include <string>
#include <vector>

// What one MOVIE argument stands for.
struct MovieArgument {
    std::vector<FolderMovie> Movies;  // the paths to take apart, in order
    std::string Problem;              // when not empty: why the argument stands for none, one line
    std::vector<UnreadFolder> Unread; // subfolders that could not be read; the rest was taken
};

// Expands one argument:
// - a folder: the movies FindFolderMovies finds in it (with recursive, in
//   its subfolders too); a folder without one is a problem, which says how
//   many lie in its subfolders when some do;
// - a name that exists: itself;
// - on Windows, a pattern with "*" or "?" in its last part: the files it
//   matches, in name order; a pattern that matches nothing is a problem;
// - anything else: itself, for the job to report why it cannot be opened.
// Throws CFileException when a folder cannot be read.
MovieArgument ExpandMovieArgument(const std::string& argument, bool recursive = false);
