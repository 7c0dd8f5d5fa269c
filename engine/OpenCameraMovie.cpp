/*
 * Opens the file, has ReadCameraMovie find the payload, and moves the still open file out with its
 * area.
 */
#include "engine/OpenCameraMovie.h"

#include "engine/ReadCameraMovie.h"

#include <utility>

std::optional<OpenedMovie> OpenCameraMovie(const std::string& path) {
    CFile movie(path, CFile::modeRead);
    const std::optional<DataArea> area = ReadCameraMovie(movie);
    if (!area) {
        movie.Close();
        return std::nullopt;
    }
    return OpenedMovie{std::move(movie), *area};
}
