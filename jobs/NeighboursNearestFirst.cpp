#include "jobs/NeighboursNearestFirst.h"

#include "framework/Exception.h"
#include "framework/FileSystem.h"
#include "framework/FolderMovies.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <cstddef>

namespace {

// Whether the names are the same but for the case of their letters A to Z.
bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return fold(x) == fold(y);
           });
}

} // namespace

std::vector<std::string> NeighboursNearestFirst(const std::string& moviePath) {
    const std::string folder = FolderPart(moviePath);
    const std::string name = NamePart(moviePath);
    std::vector<std::string> movies;
    try {
        for (FolderMovie& movie :
             FindFolderMovies(folder.empty() ? "." : folder, false, FolderFiles::RepairSources)
                 .Movies) {
            movies.push_back(std::move(movie.Path));
        }
    } catch (const CException&) {
        return {};
    }
    // The movie itself, however its name is written where case is ignored.
    std::erase_if(movies, [&](const std::string& movie) {
        const std::string other = NamePart(movie);
        return other == name || (SameLetters(other, name) && IsSameFile(movie, moviePath));
    });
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
