#pragma once

#include <string>
#include <vector>

// The camera movies beside moviePath that could lend it their rates: the
// .mov files of its folder as a folder argument lists them, whatever
// moviePath itself is called, nearest first by where its name stands or would
// stand in their name order (one before, one after, two before, ...); the
// movie itself is not among them. None when the folder cannot be read.
std::vector<std::string> NeighboursNearestFirst(const std::string& moviePath);
