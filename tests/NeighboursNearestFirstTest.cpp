#include "jobs/NeighboursNearestFirst.h"

#include "framework/PathParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// The movies that may lend a damaged one their rates: the .mov files of its
// folder, whatever the damaged file is called, nearest first by where its
// name stands or would stand in their name order.
TEST(NeighboursNearestFirst, TakesTheNeighboursNearestFirstWhateverTheMovieIsCalled) {
    const TempFolder folder;
    for (const char* name : {"A.MOV", "b.mov", "C.MOV", "D.mov", "notes.txt", "E.MOV.part"}) {
        WriteFile(folder / name, {1});
    }
    const struct {
        const char* movie;
        std::vector<std::string> nearest;
    } cases[] = {
        {"b.mov", {"A.MOV", "C.MOV", "D.mov"}},
        {"C.MOV", {"b.mov", "D.mov", "A.MOV"}},
        {"A.MOV", {"b.mov", "C.MOV", "D.mov"}},
        {"FILE0001.CHK", {"D.mov", "C.MOV", "b.mov", "A.MOV"}},
        {"E.MOV.part", {"D.mov", "C.MOV", "b.mov", "A.MOV"}},
        {"Bb.CHK", {"b.mov", "C.MOV", "A.MOV", "D.mov"}},
        {"0.CHK", {"A.MOV", "b.mov", "C.MOV", "D.mov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        std::vector<std::string> names;
        for (const std::string& path : NeighboursNearestFirst(folder / c.movie)) {
            EXPECT_EQ(FolderPart(path), FolderPart(folder / c.movie));
            names.push_back(NamePart(path));
        }
        EXPECT_EQ(names, c.nearest);
    }
}

// The files a disk check saved are neighbours as the movies are, those of
// subfolders never, and the movie itself never, however its name is written
// where the file system ignores case (Windows', under Wine too): there
// "file0001.chk" is FILE0001.CHK, here it is another file.
TEST(NeighboursNearestFirst, TakesWhatADiskCheckSavedButNeitherSubfoldersNorTheMovieItself) {
    const TempFolder folder;
    for (const char* name :
         {"FILE0000.CHK", "FILE0001.CHK", "FILE0002.CHK", "P1010001.MOV", "FSCK0000.REC"}) {
        WriteFile(folder / name, {1});
    }
    std::filesystem::create_directory(folder.Path() / "FOUND.000");
    WriteFile(folder / "FOUND.000/FILE0001.MOV", {1});
    const bool ignoresCase = std::filesystem::exists(folder / "file0001.chk");
    const struct {
        const char* movie;
        std::vector<std::string> nearest;
    } cases[] = {
        {"FILE0001.CHK", {"FILE0000.CHK", "FILE0002.CHK", "FSCK0000.REC", "P1010001.MOV"}},
        {"file0001.chk",
         ignoresCase ? std::vector<std::string>{"FILE0000.CHK", "FILE0002.CHK", "FSCK0000.REC",
                                                "P1010001.MOV"}
                     : std::vector<std::string>{"FILE0001.CHK", "FILE0002.CHK", "FILE0000.CHK",
                                                "FSCK0000.REC", "P1010001.MOV"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        std::vector<std::string> names;
        for (const std::string& path : NeighboursNearestFirst(folder / c.movie)) {
            names.push_back(NamePart(path));
        }
        EXPECT_EQ(names, c.nearest);
    }
}
