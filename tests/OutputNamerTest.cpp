#include "engine/OutputNamer.h"

#include "support/TempFolder.h"
#include "support/WatchSetting.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif

namespace fs = std::filesystem;

namespace {

// Runs uses of a namer in folder; before use i, change(i) may alter the folder.
std::vector<std::string> Names(const TempFolder& folder, int uses,
                               const std::function<void(int)>& change = {}) {
    OutputNamer namer(folder.Path().string(), "b", ".jpg");
    std::vector<std::string> names;
    for (int i = 0; i < uses; ++i) {
        if (change) {
            change(i);
        }
        auto created = namer.CreateNext();
        if (!created) {
            names.push_back("(failed)");
            continue;
        }
        created->File.Close();
        names.push_back(fs::path(created->Name).filename().string());
    }
    return names;
}

} // namespace

TEST(OutputNamer, TakesTheFirstFreeNameFromTheLastSuffixOn) {
    const struct {
        const char* name;
        std::vector<std::string> existing;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty folder", {}, {"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg"}},
        {"b.jpg exists", {"b.jpg"}, {"b_1.jpg", "b_2.jpg", "b_3.jpg", "b_4.jpg"}},
        {"an earlier run of 3",
         {"b.jpg", "b_1.jpg", "b_2.jpg"},
         {"b_3.jpg", "b_4.jpg", "b_5.jpg", "b_6.jpg"}},
        {"holes are filled in order",
         {"b.jpg", "b_2.jpg", "b_4.jpg"},
         {"b_1.jpg", "b_3.jpg", "b_5.jpg", "b_6.jpg"}},
        {"other names do not count",
         {"b.raw", "bb.jpg", "b_01.jpg", "b_1.jpeg"},
         {"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg"}},
#ifdef _WIN32
        {"names differing in case are the same",
         {"B.JPG", "b_1.Jpg"},
         {"b_2.jpg", "b_3.jpg", "b_4.jpg", "b_5.jpg"}},
#else
        {"names differing in case are others",
         {"B.JPG", "b_1.Jpg"},
         {"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const auto& name : c.existing) {
            WriteFile(folder / name, {});
        }
        EXPECT_EQ(Names(folder, 4), c.expected);
    }
}

TEST(OutputNamer, NamesFreedBetweenUsesAreFoundAgain) {
    if (RemovalsReachTheWatchLate()) {
        GTEST_SKIP() << "checked with the folder watch off on this platform";
    }
    TempFolder folder;
    // b.jpg goes after use 2: the name without a suffix is not tried again.
    // b_1.jpg goes after use 3: it is found again. A file appears under b_3.jpg.
    const auto names = Names(folder, 5, [&](int use) {
        if (use == 2) {
            fs::remove(folder / "b.jpg");
        }
        if (use == 3) {
            fs::remove(folder / "b_1.jpg");
            WriteFile(folder / "b_3.jpg", {});
        }
    });
    EXPECT_EQ(names,
              (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg", "b_4.jpg"}));
}

TEST(OutputNamer, RenamedAwayNamesAreFree) {
    if (RemovalsReachTheWatchLate()) {
        GTEST_SKIP() << "checked with the folder watch off on this platform";
    }
    TempFolder folder;
    const auto names = Names(folder, 4, [&](int use) {
        if (use == 3) {
            fs::rename(folder / "b_1.jpg", folder / "kept.jpg");
        }
    });
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg"}));
}

#ifndef _WIN32

TEST(OutputNamer, AnotherProcessRemovesAndCreatesNames) {
    TempFolder folder;
    const auto names = Names(folder, 6, [&](int use) {
        const std::string done = RunInChild([&]() -> std::string {
            if (use == 3) {
                fs::remove(folder / "b_1.jpg");
                WriteFile(folder / "b_4.jpg", {});
            }
            if (use == 5) {
                fs::remove(folder / "b.jpg");
                fs::remove(folder / "b_2.jpg");
            }
            return "ok";
        });
        ASSERT_EQ(done, "ok");
    });
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg", "b_3.jpg",
                                               "b_2.jpg"}));
}

#endif
