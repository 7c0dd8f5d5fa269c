#include "cli/RepairCommand.h"

#include "cli/MovieSummary.h"
#include "engine/ChooseRepairRates.h"
#include "engine/ExtractFromMovie.h"
#include "engine/OpenCameraMovie.h"
#include "engine/RepairMovie.h"
#include "framework/FolderMovies.h"
#include "framework/PathParts.h"

#include <algorithm>

namespace {

// A stop during the walk or the copy: the repair leaves nothing behind.
const char kRepairInterrupted[] = "interrupted; no repaired movie was written.";

} // namespace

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

std::vector<std::string> NeighboursNearestFirst(const std::string& moviePath) {
    const std::string folder = FolderPart(moviePath);
    const std::string name = NamePart(moviePath);
    std::vector<std::string> movies;
    try {
        for (FolderMovie& movie : FindFolderMovies(folder.empty() ? "." : folder, false).Movies) {
            movies.push_back(std::move(movie.Path));
        }
    } catch (const CException&) {
        return {};
    }
    std::erase_if(movies, [&](const std::string& movie) { return NamePart(movie) == name; });
    const auto here = std::partition_point(movies.begin(), movies.end(),
                                           [&](const std::string& movie) {
                                               return MovieNameOrder(NamePart(movie), name);
                                           }) -
                      movies.begin();
    std::vector<std::string> nearest;
    const auto count = static_cast<std::ptrdiff_t>(movies.size());
    for (std::ptrdiff_t distance = 0; here - distance - 1 >= 0 || here + distance < count;
         ++distance) {
        if (here - distance - 1 >= 0) {
            nearest.push_back(movies[static_cast<std::size_t>(here - distance - 1)]);
        }
        if (here + distance < count) {
            nearest.push_back(movies[static_cast<std::size_t>(here + distance)]);
        }
    }
    return nearest;
}

MovieResult RepairOne(const MovieTask& task) {
    const std::string& moviePath = task.MoviePath;
    const CommandLine& line = task.Line;
    ProgressLine& progress = task.Progress;
    const std::string displayName = NamePart(moviePath);
    progress.Begin(displayName, task.Number, task.Count, task.Bytes);
    return GuardedMovie(moviePath, progress, [&] {
        std::optional<OpenedMovie> movie = OpenCameraMovie(moviePath);
        if (!movie) {
            progress.Clear();
            Report(moviePath, kNotCameraMovieMessage);
            return MovieResult::Failed;
        }
        MovieWalk walk;
        const WalkOutcome walked =
            WalkForRepair(*movie, displayName, progress, &task.Interrupted, &walk);
        if (walked == WalkOutcome::Walked) {
            progress.Complete();
        }
        progress.Clear();
        if (walked == WalkOutcome::Stopped) {
            Report(moviePath, kRepairInterrupted);
            return MovieResult::Interrupted;
        }
        if (const std::string refusal = RepairRefusal(walk); !refusal.empty()) {
            Report(moviePath, refusal);
            return MovieResult::Failed;
        }
        const RateRequest request{line.Fps, line.Rate, line.Like};
        const bool bothGiven = line.Fps != 0 && line.Rate != 0;
        const ChosenRates chosen = ChooseRepairRates(walk, request,
                                                     bothGiven ? std::vector<std::string>{}
                                                               : NeighboursNearestFirst(moviePath),
                                                     ReadRateSource);
        for (const std::string& note : chosen.Notes) {
            Report(moviePath, note);
        }
        if (!chosen.Rates) {
            Report(moviePath, chosen.Problem);
            return MovieResult::Failed;
        }
        RepairedMovie repaired;
        CFileException error;
        switch (WriteRepairedMovie(*movie, displayName, walk, *chosen.Rates, OutputFolderFor(task),
                                   &task.Interrupted, &repaired, &error)) {
        case RepairOutcome::NotCreated:
            Report(moviePath, "the repaired movie could not be created: " +
                                  std::string(error.GetErrorMessage()));
            return MovieResult::Failed;
        case RepairOutcome::Stopped:
            Report(moviePath, kRepairInterrupted);
            return MovieResult::Interrupted;
        case RepairOutcome::Repaired:
            break;
        }
        movie->File.Close();
        task.Output.Write(RepairSummaryLine(
            displayName, repaired.Path, static_cast<long long>(walk.Frames.size()), *chosen.Rates));
        return MovieResult::Done;
    });
}
