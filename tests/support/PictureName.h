#pragma once

#include <cstddef>
#include <string>

// The name the engine gives the picture of pass index (from 0) of a movie
// with this base name, in a folder that holds none of its names yet:
// base.jpg, base_1.jpg, base_2.jpg and on.
std::string PictureName(const std::string& base, std::size_t index);
