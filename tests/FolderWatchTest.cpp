#include "framework/FolderWatch.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#ifdef __linux__
#include "support/QueueFlood.h"
#endif

namespace fs = std::filesystem;

namespace {

// The watch reads the folder's news after a rest (and Windows delivers them
// a little late), so a report is awaited with a deadline.
bool Freed(FolderWatch& watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (watch.NamesMayHaveBeenFreed()) {
            return true;
        }
    }
    return false;
}

} // namespace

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
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());

    fs::rename(folder / "b", folder / "d");
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());
    EXPECT_TRUE(watch.IsActive());
}

// A process watches one folder twice when two jobs write into it: each watch
// hears of every removal, whichever of them reads first, and one watch that
// goes leaves the other watching.
TEST(FolderWatch, TwoWatchesOfOneFolderEachHearOfEveryRemoval) {
    TempFolder folder;
    for (const char* name : {"a", "b", "c"}) {
        WriteFile(folder / name, {});
    }
    std::optional<FolderWatch> first(std::in_place, folder.Path().string());
    ASSERT_TRUE(first->IsActive());

    // A removal before the second watch begins is the first one's alone.
    fs::remove(folder / "a");
    FolderWatch second(folder.Path().string());
    ASSERT_TRUE(second.IsActive());
    EXPECT_TRUE(Freed(*first));
    EXPECT_FALSE(second.NamesMayHaveBeenFreed());

    fs::remove(folder / "b");
    EXPECT_TRUE(Freed(*first));
    EXPECT_TRUE(Freed(second));
    EXPECT_FALSE(first->NamesMayHaveBeenFreed());
    EXPECT_FALSE(second.NamesMayHaveBeenFreed());

    first.reset();
    fs::remove(folder / "c");
    EXPECT_TRUE(Freed(second));
    EXPECT_FALSE(second.NamesMayHaveBeenFreed());
    EXPECT_TRUE(second.IsActive());
}

#ifdef __linux__
// All watches of the process share one kernel queue. When it overflows, the
// events it dropped may have been removals in any watched folder.
TEST(FolderWatch, AnOverflowingQueueCountsAsAFreedNameForEveryWatch) {
    QueueFlood flood;
    if (!flood.Unavailable().empty()) {
        GTEST_SKIP() << flood.Unavailable();
    }
    TempFolder folder;
    WriteFile(folder / "a", {});
    FolderWatch watch(folder.Path().string());
    ASSERT_TRUE(watch.IsActive());

    flood.Overflow();
    fs::remove(folder / "a"); // its event is lost to the overflow
    EXPECT_TRUE(Freed(watch));
    EXPECT_FALSE(watch.NamesMayHaveBeenFreed());
    EXPECT_TRUE(watch.IsActive());
}

// Windows keeps watching a folder that moved (Wine reports nothing at all);
// there the output paths of a moved folder then fail to be created.
TEST(FolderWatch, StopsWhenTheFolderGoes) {
    TempFolder parent;
    const std::string path = parent / "out";
    fs::create_directory(path);
    FolderWatch watch(path);
    ASSERT_TRUE(watch.IsActive());
    fs::rename(path, parent / "moved");
    EXPECT_TRUE(Freed(watch));
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed()); // stopped, for good
}
#endif

#endif

TEST(FolderWatch, MissingFolderIsNotWatched) {
    TempFolder folder;
    FolderWatch watch(folder / "absent");
    EXPECT_FALSE(watch.IsActive());
    EXPECT_TRUE(watch.NamesMayHaveBeenFreed());
}
