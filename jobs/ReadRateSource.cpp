/*
 * Opens a movie once, reads its description and first frame size from that one opening, and closes
 * it. A CException at any step gives the same empty result as a file that is no camera movie.
 */
#include "jobs/ReadRateSource.h"

#include "engine/OpenCameraMovie.h"
#include "engine/WalkWholeFrames.h"
#include "framework/Exception.h"

std::optional<RateSource> ReadRateSource(const std::string& path) {
    try {
        std::optional<OpenedMovie> opened = OpenCameraMovie(path);
        if (!opened) {
            return std::nullopt;
        }
        RateSource source;
        source.Description = ReadMovieDescription(opened->File);
        source.Size = FirstWholeFrameSize(*opened);
        opened->File.Close();
        return source;
    } catch (const CException&) {
        return std::nullopt; // a source that cannot be read serves no one
    }
}
