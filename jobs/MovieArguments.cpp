#include "jobs/MovieArguments.h"

#include "framework/FileSystem.h"

#include <algorithm>
#include <optional>

namespace {

MovieArgument Problem(std::string text) {
    MovieArgument argument;
    argument.Problem = std::move(text);
    return argument;
}

} // namespace

MovieArgument ExpandMovieArgument(const std::string& argument, bool recursive, FolderFiles files) {
    MovieArgument expanded;
    switch (KindOfPath(argument)) {
    case PathKind::Folder: {
        MoviesOfFolder found = FindFolderMovies(argument, recursive, files);
        expanded.Unread = std::move(found.Unread);
        const std::string none =
            files == FolderFiles::RepairSources ? "no .mov or .CHK file" : "no .mov file";
        if (found.Movies.empty() && found.MoviesBelow > 0) {
            return Problem(none + " in this folder, but " + std::to_string(found.MoviesBelow) +
                           " in its subfolders; -r takes them");
        }
        if (found.Movies.empty()) {
            expanded.Problem =
                none + (recursive ? " in this folder or its subfolders" : " in this folder");
            return expanded;
        }
        expanded.Movies = std::move(found.Movies);
        return expanded;
    }
    case PathKind::File:
    case PathKind::Other:
        expanded.Movies.push_back({argument, {}});
        return expanded;
    case PathKind::Missing:
        break;
    }
    std::optional<std::vector<std::string>> matches = FilesMatching(argument);
    if (!matches) {
        expanded.Movies.push_back({argument, {}});
        return expanded;
    }
    if (matches->empty()) {
        return Problem("no file matches this pattern");
    }
    // All lie in one folder, written the same way: their names decide.
    std::sort(matches->begin(), matches->end(), MovieNameOrder);
    for (std::string& match : *matches) {
        expanded.Movies.push_back({std::move(match), {}});
    }
    return expanded;
}
