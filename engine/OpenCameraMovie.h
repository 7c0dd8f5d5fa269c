#pragma once

#include "engine/DataArea.h"
#include "framework/File.h"

#include <optional>
#include <string>

// A camera movie open for reading, and where its payload lies.
struct OpenedMovie {
    CFile File;
    DataArea Area;
};

// Opens the movie at path for reading and finds its payload by the camera's
// layout (ReadCameraMovie). Nothing when the file is no camera movie, and it
// is then closed; otherwise the open movie, which its owner closes and must
// keep in place while a window reads it. Throws CFileException when the
// movie cannot be opened or read.
std::optional<OpenedMovie> OpenCameraMovie(const std::string& path);
