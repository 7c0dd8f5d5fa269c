/*
 * Turns one argument into the list of movie paths it stands for. What the path names now is asked
 * first, and only a missing one is tried as a pattern, so an existing name is never read as
 * wildcards. Folder and pattern results are sorted, since the file system promises no order.
 */
#include "cli/MovieArguments.h"

#include "cli/FileSystem.h"

#include <algorithm>
#include <optional>

namespace {

// Folds A to Z only, whatever the locale. Returning unsigned bytes places UTF-8's bytes from 0x80
// up after all ASCII.
unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool EndsInMov(const std::string& name) {
    static const std::string kMov = ".mov";
    // The length check comes first: for "mov", 3 bytes against 4, the iterator below would start
    // before the name.
    return name.size() >= kMov.size() &&
           std::equal(kMov.begin(), kMov.end(),
                      name.end() - static_cast<std::ptrdiff_t>(kMov.size()),
                      [](char a, char b) { return Folded(a) == Folded(b); });
}

MovieArgument Problem(std::string text) {
    MovieArgument argument;
    argument.Problem = std::move(text);
    return argument;
}

} // namespace

bool MovieNameOrder(const std::string& a, const std::string& b) {
    const auto foldedLess = [](char x, char y) { return Folded(x) < Folded(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), foldedLess)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), foldedLess)) {
        return false;
    }
    // Reached only by names equal but for case: "A.mov" comes before "a.mov", as 65 is less than
    // 97. This keeps the order the same on every run.
    return a < b; // bytes taken as unsigned
}

MovieArgument ExpandMovieArgument(const std::string& argument) {
    MovieArgument expanded;
    switch (KindOfPath(argument)) {
    case PathKind::Folder: {
        expanded.Movies = FilesIn(argument);
        std::erase_if(expanded.Movies, [](const std::string& path) { return !EndsInMov(path); });
        if (expanded.Movies.empty()) {
            return Problem("no .mov file in this folder");
        }
        // All lie in one folder, written the same way: their names decide.
        std::sort(expanded.Movies.begin(), expanded.Movies.end(), MovieNameOrder);
        return expanded;
    }
    case PathKind::File:
    case PathKind::Other:
        expanded.Movies.push_back(argument);
        return expanded;
    case PathKind::Missing:
        break;
    }
    std::optional<std::vector<std::string>> matches = FilesMatching(argument);
    // No value means the argument is no pattern and stays as given; an empty list means a pattern
    // that matched nothing.
    if (!matches) {
        expanded.Movies.push_back(argument);
        return expanded;
    }
    if (matches->empty()) {
        return Problem("no file matches this pattern");
    }
    // All lie in one folder, written the same way: their names decide.
    std::sort(matches->begin(), matches->end(), MovieNameOrder);
    expanded.Movies = std::move(*matches);
    return expanded;
}
