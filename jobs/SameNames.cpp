#include "jobs/SameNames.h"

#include "framework/FullPath.h"
#include "framework/PathParts.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

bool SameName(const std::string& a, const std::string& b) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return fold(x) == fold(y); });
}

bool Clash(const FolderMovie& a, const FolderMovie& b) {
    return a.Path != b.Path && SameName(NamePart(a.Path), NamePart(b.Path));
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
        const std::string root = FolderPart(folder.substr(0, folder.size() - 1));
        const std::string name = folder.size() > root.size()
                                     ? folder.substr(root.size(), folder.size() - root.size() - 1)
                                     : std::string();
        if (!name.empty()) {
            movies[i].Subfolders.push_back(name);
        }
    }
}
