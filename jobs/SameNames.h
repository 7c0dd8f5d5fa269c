#pragma once

#include "framework/FolderMovies.h"

#include <vector>

// Movies of one name in one batch (P1010001.MOV from 100OLYMP and from
// 101OLYMP, as a glob over a card's folders gives them).

// For each movie, whether another of a different path has its name, letters
// compared without regard to case: its result is then told by its path.
std::vector<bool> NamesRepeated(const std::vector<FolderMovie>& movies);

// Keeps the outputs of such movies apart when they would share one output
// folder (the same subfolders below -o): each goes one subfolder deeper,
// named after the folder it lies in ("100OLYMP/P1010001.jpg").
void KeepSameNamesApart(std::vector<FolderMovie>& movies);
