// The one rule for the movies a folder stands for, on real temporary trees:
// natively, and under Wine with Windows' hidden and system folders.

#include "framework/FolderMovies.h"

#include "framework/FileException.h"
#include "framework/PathParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/ChildProcess.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Each movie as its subfolders and name joined by "/", the way the table
// writes them.
Names Found(const MoviesOfFolder& found) {
    Names names;
    for (const FolderMovie& movie : found.Movies) {
        std::string name;
        for (const std::string& subfolder : movie.Subfolders) {
            name += subfolder + "/";
        }
        // Subfolders are relative to the searched folder, so the result leaves out the temporary
        // root and can be compared with fixed text.
        name += NamePart(movie.Path);
        names.push_back(name);
    }
    return names;
}

// Builds a tree under root from relative names. A name ending in "/" becomes an empty folder, and
// any other a file of one byte. Names must not be empty, as back() is called on each.
void Make(const TempFolder& root, const Names& files) {
    for (const std::string& file : files) {
        if (file.back() == '/') {
            fs::create_directories(fs::path(root / file));
            continue;
        }
        // The parents come first because the file is written straight into them. Folders that an
        // earlier name already made are no error.
        fs::create_directories(fs::path(root / file).parent_path());
        WriteFile(root / file, {1});
    }
}

} // namespace

TEST(FolderMovies, WalksTheTreeDepthFirstInNameOrder) {
    // Holds the awkward cases together: extensions in mixed case, a file that is no movie, an
    // empty folder, dot folders at two depths, and a folder named like a movie, which is to be
    // walked and not taken.
    const Names card = {"b.mov",
                        "A.MOV",
                        "notes.txt",
                        "z.Mov",
                        "DCIM/101OLYMP/P2.MOV",
                        "DCIM/100olymp/P1.MOV",
                        "DCIM/100olymp/p0.mov",
                        "DCIM/100olymp/thumbs/",
                        ".trash/old.mov",
                        "DCIM/.hidden/x.mov",
                        "clip.mov/inner.mov"};
    // The expected order ignores case: p0.mov comes before P1.MOV, although plain byte order would
    // put the capital first. The last value is the expected MoviesBelow. It stays 0 when the
    // folder has movies of its own, as in the second row, where DCIM still holds three. In the
    // third row the two movies under DCIM count and the one in .trash does not.
    const struct {
        const char* name;
        Names files;
        bool recursive;
        Names movies;
        std::size_t below;
    } cases[] = {
        {"a card, recursive: files and folders in name order together, dot folders left",
         card,
         true,
         {"A.MOV", "b.mov", "clip.mov/inner.mov", "DCIM/100olymp/p0.mov", "DCIM/100olymp/P1.MOV",
          "DCIM/101OLYMP/P2.MOV", "z.Mov"},
         0},
        {"a card, its own movies only", card, false, {"A.MOV", "b.mov", "z.Mov"}, 0},
        {"movies only below: counted, not taken",
         {"DCIM/100OLYMP/P1.MOV", "DCIM/101OLYMP/P2.MOV", ".trash/x.mov", "a.txt"},
         false,
         {},
         2},
        {"movies only below, recursive",
         {"DCIM/100OLYMP/P1.MOV", "DCIM/101OLYMP/P2.MOV"},
         true,
         {"DCIM/100OLYMP/P1.MOV", "DCIM/101OLYMP/P2.MOV"},
         0},
        {"an empty tree", {"a/b/c/", "d/"}, true, {}, 0},
        {"a card that a Mac and a Windows PC touched: only the camera's movies",
         {"DCIM/100OLYMP/._P1.MOV", "DCIM/100OLYMP/P1.MOV", "._b.mov", "b.mov", ".Trashes/501/x.mov",
          ".Spotlight-V100/y.mov", ".fseventsd/z.mov", "$RECYCLE.BIN/S-1-5/$IABC.MOV",
          "$Recycle.Bin/S-1-5/$RABC.MOV", "System Volume Information/w.mov", "MISC/q.mov"},
         true,
         {"b.mov", "DCIM/100OLYMP/P1.MOV", "MISC/q.mov"},
         0},
        {"what a computer left is not counted below either",
         {"._a.mov", "$RECYCLE.BIN/c.mov", "._d/e.mov", "DCIM/._P1.MOV", "DCIM/P2.MOV"},
         false,
         {},
         1},
        {"a file named ._ itself that is a movie's name, at the top: passed over",
         {"._.mov"},
         false,
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder root;
        Names files;
        for (const std::string& file : c.files) {
            // Everything goes one level down, so the folder searched is called "card" whatever the
            // temporary root is named.
            files.push_back("card/" + file);
        }
        Make(root, files);
        const MoviesOfFolder found = FindFolderMovies(root / "card", c.recursive);
        EXPECT_EQ(Found(found), c.movies);
        EXPECT_EQ(found.MoviesBelow, c.below);
        // All these folders can be read, so an entry here would mean that a folder passed over on
        // purpose was reported as a failure.
        EXPECT_TRUE(found.Unread.empty());
    }
}

#ifdef _WIN32

TEST(FolderMovies, PassesOverHiddenAndSystemFolders) {
    const TempFolder root;
    Make(root, {"card/DCIM/100OLYMP/P1.MOV", "card/System Volume Information/a.mov",
                "card/$RECYCLE.BIN/b.mov", "card/Kept/c.mov"});
    // Windows calls below take wide strings, which fs::path holds natively on this platform.
    const fs::path card = root.Path() / L"card";
    ASSERT_TRUE(SetFileAttributesW((card / L"System Volume Information").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW((card / L"$RECYCLE.BIN").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Reads the attribute back, since a call that reports success does not prove that the file
    // system kept it. Without it the result below would say nothing about hidden folders.
    const DWORD made = GetFileAttributesW((card / L"$RECYCLE.BIN").c_str());
    ASSERT_NE(made & FILE_ATTRIBUTE_HIDDEN, 0u) << "condition not made: the folder is not hidden";

    // Kept is an ordinary folder beside the hidden ones, so its movie must still be found.
    const MoviesOfFolder found = FindFolderMovies(root / "card", true);
    EXPECT_EQ(Found(found), (Names{"DCIM/100OLYMP/P1.MOV", "Kept/c.mov"}));
}

#else

// Each special file has a movie's extension, so the name alone would let it in and only the kind
// of file can keep it out.
TEST(FolderMovies, TakesNoDevicePipeOrSocketForAMovie) {
    const TempFolder root;
    Make(root, {"card/P1.MOV"});
    ASSERT_EQ(::mkfifo((root / "card/pipe.mov").c_str(), 0600), 0);
    // The link leads to a character device. Links to real movies are taken, as the next test
    // shows, so this one has to be judged by its target.
    fs::create_symlink("/dev/null", fs::path(root / "card/device.mov"));
    const std::string socketPath = root / "card/socket.mov";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero. string::copy does not write one; it comes
    // from the address being zeroed above.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path)) << "condition not made: path too long";
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the folder, so no listen call is needed.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    const MoviesOfFolder found = FindFolderMovies(root / "card", true);
    ::close(listening);
    EXPECT_EQ(Found(found), (Names{"P1.MOV"}));
}

TEST(FolderMovies, NeverFollowsALinkToAFolderButTakesALinkToAMovie) {
    const TempFolder root;
    Make(root, {"card/DCIM/P1.MOV", "elsewhere/P9.MOV"});
    // Points back at the folder being searched, so a walk that followed it would go round through
    // card/DCIM/loop again and again.
    fs::create_directory_symlink(root.Path() / "card", root.Path() / "card/DCIM/loop");
    // If this link were followed, "away/P9.MOV" would show up in the result.
    fs::create_directory_symlink(root.Path() / "elsewhere", root.Path() / "card/away");
    fs::create_symlink(root.Path() / "elsewhere/P9.MOV", root.Path() / "card/link.mov");

    const MoviesOfFolder found = FindFolderMovies(root / "card", true);
    // The linked movie appears under the link's own name and place, not as P9.MOV.
    EXPECT_EQ(Found(found), (Names{"DCIM/P1.MOV", "link.mov"}));
}

TEST(FolderMovies, TellsOfASubfolderThatCannotBeReadAndGoesOn) {
    const TempFolder root;
    // The unreadable folder sits between two good ones, so P3.MOV in the result shows that the
    // walk went on after the failure.
    Make(root, {"card/a/P1.MOV", "card/b/P2.MOV", "card/c/P3.MOV"});
    const std::string b = root / "card/b";
    ASSERT_EQ(::chmod(b.c_str(), 0311), 0); // may be entered, not listed
    // Runs without privileges because root may list a folder whatever its mode says. The findings
    // come back as one string, movies first and then each unread folder with its reason.
    const std::string result = RunUnprivileged([&] {
        const MoviesOfFolder found = FindFolderMovies(root / "card", true);
        std::string text;
        for (const std::string& name : Found(found)) {
            text += name + " ";
        }
        for (const UnreadFolder& unread : found.Unread) {
            text += "| " + unread.Path + ": " + unread.Reason;
        }
        return text;
    });
    ::chmod(b.c_str(), 0755);
    // The path of b appears twice: once as the unread folder's Path and once inside the reason.
    EXPECT_EQ(result, "a/P1.MOV c/P3.MOV | " + b + ": Access to " + b + " was denied.");
}

// Unlike a subfolder, which is noted in Unread while the walk goes on, the searched folder itself
// leaves nothing to return when it cannot be read. Here it does not exist.
TEST(FolderMovies, AFolderThatCannotBeReadThrows) {
    const TempFolder root;
    EXPECT_THROW(FindFolderMovies(root / "gone", true), CFileException);
}

#endif
