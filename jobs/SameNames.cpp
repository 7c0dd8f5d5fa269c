/*
 * Finds movies in a batch that have the same file name but different paths, comparing each pair
 * once. NamesRepeated only reports them, while KeepSameNamesApart changes the Subfolders of those
 * that would also share an output folder.
 */
#include "jobs/SameNames.h"

#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <cstddef>
#include <string>

namespace {

// One path listed twice is the same movie and does not clash.
bool Clash(const FolderMovie& a, const FolderMovie& b) {
    return a.Path != b.Path && SameNameFolded(NamePart(a.Path), NamePart(b.Path));
}

} // namespace

std::vector<bool> NamesRepeated(const std::vector<FolderMovie>& movies) {
    std::vector<bool> repeated(movies.size(), false);
    for (std::size_t i = 0; i < movies.size(); ++i) {
        for (std::size_t j = i + 1; j < movies.size(); ++j) {
            if (Clash(movies[i], movies[j])) {
                repeated[i] = repeated[j] = true;
            }
        }
    }
    return repeated;
}

void KeepSameNamesApart(std::vector<FolderMovie>& movies) {
    // All pairs are compared before any Subfolders change. Pushing a name at once would make a
    // third movie of the same name look already apart.
    std::vector<bool> apart(movies.size(), false);
    for (std::size_t i = 0; i < movies.size(); ++i) {
        for (std::size_t j = i + 1; j < movies.size(); ++j) {
            if (Clash(movies[i], movies[j]) && movies[i].Subfolders == movies[j].Subfolders) {
                apart[i] = apart[j] = true;
            }
        }
    }
    for (std::size_t i = 0; i < movies.size(); ++i) {
        if (!apart[i]) {
            continue;
        }
        // The folder part ends with its separator: the name before it.
        const std::string folder = FolderPart(FullPath(movies[i].Path));
        const std::string name = NamePart(folder.substr(0, folder.size() - 1));
        // Without a folder name to use, the movie keeps its Subfolders as they are.
        if (!name.empty()) {
            movies[i].Subfolders.push_back(name);
        }
    }
}
