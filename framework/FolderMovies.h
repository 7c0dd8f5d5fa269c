#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A movie a folder stands for, and where it lies below that folder.
struct FolderMovie {
    std::string Path; // the folder as written, joined with the subfolders and the name
    // The subfolders from the folder down to the movie's, in order: empty for
    // a movie directly in it; {"DCIM", "100OLYMP"} for
    // card/DCIM/100OLYMP/P1010001.MOV given "card".
    std::vector<std::string> Subfolders;
};

// A subfolder that could not be read, and why.
struct UnreadFolder {
    std::string Path;
    std::string Reason; // the failure's message, which names the folder
};

// What a folder stands for.
struct MoviesOfFolder {
    std::vector<FolderMovie> Movies;
    std::vector<UnreadFolder> Unread; // subfolders skipped, the walk went on
    // Without recursion: the movies that lie in the subfolders, counted only
    // when the folder holds none itself (for a hint that recursion takes them).
    std::size_t MoviesBelow = 0;
};

// Name order: letters compared without regard to case (A to Z only), then,
// for names equal that way, byte by byte; so "b.mov" comes after "A.MOV".
bool MovieNameOrder(const std::string& a, const std::string& b);

// Whether a and b are one name but for the case of the letters A to Z.
bool SameNameFolded(const std::string& a, const std::string& b);

// Whether a file of this name is taken for a movie: its name ends in ".mov"
// in any case.
bool IsMovieName(const std::string& name);

// Which files a folder stands for.
enum class FolderFiles {
    Movies, // the files whose names are movies' (IsMovieName)
    // Those and the files a disk check saved (IsDiskCheckFileName), for the
    // repair; the folders chkdsk saves them in are entered even where Windows
    // marks them hidden.
    RepairSources,
};

// The movies in folder (or, as files says, the repair's sources): every
// regular file directly in it whose name is a movie's, in name order; with
// recursive, also those in all its subfolders, depth first, the files and
// subfolders of each folder in name order together. What computers leave on
// a card is passed over, never counted: files whose names begin with "._"
// (macOS's resource files), folders whose names begin with a dot (.Trashes,
// .Spotlight-V100, .fseventsd), the folders "$RECYCLE.BIN" and "System
// Volume Information" in any case, and those that Windows marks hidden or
// the system's (but a disk check's folders for the repair's sources). A walk
// never follows a link to a folder (no loops); devices, pipes and sockets
// are no movies. A subfolder that cannot be read is told in Unread and the
// rest goes on. Throws CFileException naming folder when folder itself
// cannot be read.
MoviesOfFolder FindFolderMovies(const std::string& folder, bool recursive,
                                FolderFiles files = FolderFiles::Movies);
