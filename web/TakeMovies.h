#pragma once

#include <string>
#include <vector>

// Expands the arguments as korvex-cli -r does (ExpandMovieArgument: a folder
// stands for the .mov files of its whole tree), tells the page of every
// movie ("movie", numbered from *nextMovie on, with the folder its outputs
// go to below korvex-cli -r -o's DIR, movies of one name kept apart by
// KeepSameNamesApart) and of what stands for none ("argument"), then walks the movies one by one,
// each told in "progress" messages and ended by "done", "refused" or "failed". A failure of one
// movie is told on its card and the next one goes on.
void TakeMovies(const std::vector<std::string>& arguments, int* nextMovie);
