/*
 * Lists the folder's movies, takes out the one asked about, finds the place of its name among the
 * rest and walks outward from there to both sides at once.
 */
#include "jobs/NeighboursNearestFirst.h"

#include "framework/Exception.h"
#include "framework/FolderMovies.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <cstddef>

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
    // The binary search relies on the list being in MovieNameOrder; here is the number of names
    // that come before this one, from 0 up to the whole count.
    const auto here = std::partition_point(movies.begin(), movies.end(),
                                           [&](const std::string& movie) {
                                               return MovieNameOrder(NamePart(movie), name);
                                           }) -
                      movies.begin();
    std::vector<std::string> nearest;
    const auto count = static_cast<std::ptrdiff_t>(movies.size());
    // With a, b, d, e around c, here is 2: distance 0 gives b and d, distance 1 gives a and e.
    // When one side runs out, the other goes on alone.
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
