#include "framework/FolderWatch.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// The namer's speed rests on the watch; where the platform has one, a plain
// temporary folder must get it, and it must tell removals from creations.
#if defined(__linux__) || defined(_WIN32)

TEST(FolderWatch, ReportsRemovalsAndRenamesButNotCreations) {
    TempFolder folder;
    WriteFile(folder / "a", {});
    WriteFile(folder / "b", {});
    FolderWatch watch(folder.Path().string());
    ASSERT_TRUE(watch.IsActive());
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());

    WriteFile(folder / "c", {});
    WriteFile(folder / "a", {1});
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());

    fs::remove(folder / "a");
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());

    fs::rename(folder / "b", folder / "d");
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());
    EXPECT_TRUE(watch.IsActive());
}

TEST(FolderWatch, StopsWhenTheFolderGoes) {
    TempFolder parent;
    const std::string path = parent / "out";
    fs::create_directory(path);
    FolderWatch watch(path);
    ASSERT_TRUE(watch.IsActive());
    fs::rename(path, parent / "moved");
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
}

#endif

TEST(FolderWatch, MissingFolderIsNotWatched) {
    TempFolder folder;
    FolderWatch watch(folder / "absent");
    EXPECT_FALSE(watch.IsActive());
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
}
