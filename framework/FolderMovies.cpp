#include "framework/FolderMovies.h"

#include "framework/DiskCheckFiles.h"
#include "framework/FileException.h"
#include "framework/FileSystem.h"
#include "framework/PathParts.h"

#include <algorithm>

namespace {

unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The folders Windows keeps on every drive it writes to, whatever their
// attributes show on the system that reads the card now. (macOS's own,
// .Trashes, .Spotlight-V100 and .fseventsd, are dot folders.)
bool IsSystemFolderName(const std::string& name) {
    return SameNameFolded(name, "$RECYCLE.BIN") ||
           SameNameFolded(name, "System Volume Information");
}

bool Enters(const FolderEntry& entry, FolderFiles files) {
    const bool hidden = entry.IsHiddenOrSystem &&
                        !(files == FolderFiles::RepairSources && IsDiskCheckFolderName(entry.Name));
    return entry.Kind == PathKind::Folder && !entry.IsLink && !hidden &&
           entry.Name.front() != '.' && !IsSystemFolderName(entry.Name);
}

// A movie's own file (or a disk check's, for the repair), not the resource
// file macOS writes beside it on a disk without its attributes
// ("._P1010001.MOV", AppleDouble).
bool Takes(const FolderEntry& entry, FolderFiles files) {
    return entry.Kind == PathKind::File && entry.Name.rfind("._", 0) != 0 &&
           (IsMovieName(entry.Name) ||
            (files == FolderFiles::RepairSources && IsDiskCheckFileName(entry.Name)));
}

// Adds the movies of folder (whose entries are given) to found, depth first
// when recursive.
void Walk(const std::string& folder, std::vector<FolderEntry> entries,
          std::vector<std::string>& subfolders, bool recursive, FolderFiles files,
          MoviesOfFolder& found) {
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return MovieNameOrder(a.Name, b.Name);
    });
    for (const FolderEntry& entry : entries) {
        const std::string path = JoinPath(folder, entry.Name);
        if (Takes(entry, files)) {
            found.Movies.push_back({path, subfolders});
            continue;
        }
        if (!recursive || !Enters(entry, files)) {
            continue;
        }
        std::vector<FolderEntry> inner;
        try {
            inner = FolderEntries(path);
        } catch (const CFileException& failure) {
            found.Unread.push_back({path, failure.GetErrorMessage()});
            continue;
        }
        subfolders.push_back(entry.Name);
        Walk(path, std::move(inner), subfolders, recursive, files, found);
        subfolders.pop_back();
    }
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
    return a < b; // bytes taken as unsigned
}

bool SameNameFolded(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Folded(x) == Folded(y); });
}

bool IsMovieName(const std::string& name) {
    static const std::string kMov = ".mov";
    return name.size() >= kMov.size() &&
           std::equal(kMov.begin(), kMov.end(),
                      name.end() - static_cast<std::ptrdiff_t>(kMov.size()),
                      [](char a, char b) { return Folded(a) == Folded(b); });
}

MoviesOfFolder FindFolderMovies(const std::string& folder, bool recursive, FolderFiles files) {
    MoviesOfFolder found;
    std::vector<std::string> subfolders;
    std::vector<FolderEntry> entries = FolderEntries(folder);
    Walk(folder, entries, subfolders, recursive, files, found);
    if (!recursive && found.Movies.empty()) {
        MoviesOfFolder below;
        Walk(folder, std::move(entries), subfolders, true, files, below);
        found.MoviesBelow = below.Movies.size();
    }
    return found;
}
