/*
 * Builds a picture's file name from base and index, with no number for index 0.
 */
#include "PictureName.h"

std::string PictureName(const std::string& base, std::size_t index) {
    return index == 0 ? base + ".jpg" : base + "_" + std::to_string(index) + ".jpg";
}
