#include "jobs/NeighboursNearestFirst.h"

#include "framework/PathParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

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
