/*
 * Checks by literal inputs and results how a movie path is cut down to its shown name and its base
 * name, how a folder and a file name are joined, and how the status text reads, with separate rows
 * where Windows treats the backslash differently.
 */
#include "engine/MovieNames.h"

#include <gtest/gtest.h>

TEST(MovieNames, DisplayAndBaseNames) {
    const struct {
        std::string path;
        std::string display;
        // What stands before the last dot, so a.b.c.mov gives a.b.c; empty, not the whole name,
        // without a usable dot.
        std::string base;
    } cases[] = {
        {"/cards/DCIM/P1010001.MOV", "P1010001.MOV", "P1010001"},
        {"clip.mov", "clip.mov", "clip"},
        {"/a.folder/clip", "clip", ""}, // a dot in a folder never counts
        {"/movies/.mov", ".mov", ""},   // its only dot first
        {"/movies/a.b.c.mov", "a.b.c.mov", "a.b.c"},
        {"/movies/trailing.", "trailing.", "trailing"},
        {"/movies/Фильм.mov", "Фильм.mov", "Фильм"},
#ifdef _WIN32
        {"C:\\Movies\\P1.MOV", "P1.MOV", "P1"},
        {"C:\\Movies/P2.MOV", "P2.MOV", "P2"},
#else
        {"/movies/back\\slash.mov", "back\\slash.mov", "back\\slash"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayName(c.path), c.display) << c.path;
        EXPECT_EQ(BaseName(DisplayName(c.path)), c.base) << c.path;
    }
}

TEST(MovieNames, JoinPathPutsOneSeparatorBetweenFolderAndName) {
    const struct {
        // Kept as written: a separator is added only if none ends it, and an empty folder gets
        // none, since "/b.jpg" would lie in the root.
        std::string folder;
        std::string joined;
    } cases[] = {
        {"", "b.jpg"}, // the current folder
        {"/", "/b.jpg"},
        {"/movies/", "/movies/b.jpg"},
#ifdef _WIN32
        {"C:\\", "C:\\b.jpg"},
        {"C:\\movies", "C:\\movies\\b.jpg"},
        {"C:\\movies\\", "C:\\movies\\b.jpg"},
        {"C:/movies/", "C:/movies/b.jpg"},
        {"\\\\server\\share\\", "\\\\server\\share\\b.jpg"},
#else
        {"/movies", "/movies/b.jpg"},
        {"/movies\\", "/movies\\/b.jpg"}, // a backslash belongs to the name here
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, "b.jpg"), c.joined) << c.folder;
    }
}

// The count is put in without grouping, and the noun after it keeps one form for 1 and 1801 alike.
TEST(MovieNames, StatusTextHasTheFileAndThePassOnTwoLines) {
    EXPECT_EQ(StatusText("P1.MOV", 1),
              "Searching pictures and sound in file P1.MOV.\r\nОбработано 1 кадров");
    EXPECT_EQ(StatusText("a b.mov", 1801),
              "Searching pictures and sound in file a b.mov.\r\nОбработано 1801 кадров");
}
