/*
 * Sorts an argument by what stands at its path: a folder is searched, anything else that exists is
 * passed on unopened, and a missing name is tried as a pattern. A problem and a list of movies
 * exclude each other in the result, while Unread can accompany either.
 */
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

MovieArgument ExpandMovieArgument(const std::string& argument, bool recursive) {
    MovieArgument expanded;
    switch (KindOfPath(argument)) {
    case PathKind::Folder: {
        MoviesOfFolder found = FindFolderMovies(argument, recursive);
        expanded.Unread = std::move(found.Unread);
        if (found.Movies.empty() && found.MoviesBelow > 0) {
            return Problem("no .mov file in this folder, but " + std::to_string(found.MoviesBelow) +
                           " in its subfolders; -r takes them");
        }
        if (found.Movies.empty()) {
            expanded.Problem = recursive ? "no .mov file in this folder or its subfolders"
                                         : "no .mov file in this folder";
            return expanded;
        }
        expanded.Movies = std::move(found.Movies);
        return expanded;
    }
    case PathKind::File:
    case PathKind::Other:
        expanded.Movies.push_back({argument, {}});
        return expanded;
    // Patterns are tried last, so an existing file whose own name holds "?" is taken as itself.
    case PathKind::Missing:
        break;
    }
    // No value sends the name on as it stands; an empty list is a pattern without a match, which
    // is a problem.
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
        // The empty second part means no subfolders, so OutputFolderFor puts the outputs directly
        // into the output folder.
        expanded.Movies.push_back({std::move(match), {}});
    }
    return expanded;
}
