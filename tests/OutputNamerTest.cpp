#include "engine/OutputNamer.h"
#include "engine/TakenNames.h"

#include "support/TempFolder.h"
#include "support/WatchSetting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#ifndef _WIN32
#include "support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include "support/QueueFlood.h"
#endif

namespace fs = std::filesystem;

namespace {

// Runs uses of a namer in folder, watched as the job watches it; before use
// i, change(i) may alter the folder.
std::vector<std::string> Names(const fs::path& folder, int uses,
                               const std::function<void(int)>& change = {}) {
    OutputNamer namer(folder.string(), "b", ".jpg");
    FolderWatch watch(folder.string());
    std::vector<std::string> names;
    for (int i = 0; i < uses; ++i) {
        if (change) {
            change(i);
            LetTheWatchReadIt();
        }
        TellOfFreedNames(namer, watch);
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
        EXPECT_EQ(Names(folder.Path(), 4), c.expected);
    }
}

// Names freed between uses in three ways: removed, renamed away, and removed
// while the watch's queue overflowed (the namer then forgets every name it
// knows as taken).
TEST(OutputNamer, NamesFreedBetweenUsesAreFoundAgain) {
    if (RemovalsReachTheWatchLate()) {
        GTEST_SKIP() << "checked with the folder watch off on this platform";
    }
    using NameList = std::vector<std::string>;
    struct Case {
        const char* name;
        int uses;
        std::function<void(const TempFolder&, int use)> change;
        std::vector<std::string> taken;    // when freed names are taken again
        std::vector<std::string> notTaken; // when they are not
    };
    std::vector<Case> cases = {
        // b.jpg goes after use 2: the name without a suffix is not tried
        // again. b_1.jpg goes after use 3: it is found again. A file appears
        // under b_3.jpg.
        {"removed",
         5,
         [](const TempFolder& folder, int use) {
             if (use == 2) {
                 fs::remove(folder / "b.jpg");
             }
             if (use == 3) {
                 fs::remove(folder / "b_1.jpg");
                 WriteFile(folder / "b_3.jpg", {});
             }
         },
         {"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg", "b_4.jpg"},
         {"b.jpg", "b_1.jpg", "b_2.jpg", "b_4.jpg", "b_5.jpg"}},
        {"renamed away", 4,
         [](const TempFolder& folder, int use) {
             if (use == 3) {
                 fs::rename(folder / "b_1.jpg", folder / "kept.jpg");
             }
         },
         NameList{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg"},
         NameList{"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg"}},
    };
#ifdef __linux__
    QueueFlood flood;
    if (flood.Unavailable().empty()) {
        cases.push_back({"removed while the watch lost events", 4,
                         [&](const TempFolder& folder, int use) {
                             if (use == 3) {
                                 flood.Overflow();
                                 fs::remove(folder / "b_1.jpg"); // its event is lost
                             }
                         },
                         NameList{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg"},
                         NameList{"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg"}});
    } else {
        std::printf("Not checked: %s\n", flood.Unavailable().c_str());
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const auto names = Names(folder.Path(), c.uses, [&](int use) { c.change(folder, use); });
        EXPECT_EQ(names, FreedNamesAreTakenAgain() ? c.taken : c.notTaken);
    }
}

#ifndef _WIN32

// A creation that fails for another reason than a taken name (a folder that
// refuses it, here) is tried again under the same name: the namer neither
// counts the name as taken nor moves past it nor starts over.
TEST(OutputNamer, AFailedCreationIsTriedAgainUnderTheSameName) {
    TempFolder root;
    ::chmod(root.Path().c_str(), 0777);
    const std::string result = RunUnprivileged([&]() -> std::string {
        const fs::path folder = root.Path() / "out";
        fs::create_directory(folder);
        WriteFile((folder / "b.jpg").string(), {});
        std::string refused;
        const auto setWritable = [&](bool writable) {
            ::chmod(folder.c_str(), writable ? 0755 : 0555);
            if (!writable && ::access(folder.c_str(), W_OK) == 0) {
                refused = "condition not made: the folder stays writable";
            }
        };
        // Use 1 fails at b_2.jpg, after seeing b_1.jpg taken; use 3 fails at
        // b_3.jpg, and b.jpg is free again before use 4.
        const auto names = Names(folder, 5, [&](int use) {
            setWritable(use != 1 && use != 3);
            if (use == 4) {
                fs::remove(folder / "b.jpg");
            }
        });
        std::string text = refused;
        for (const std::string& name : names) {
            text += name + " ";
        }
        return text;
    });
    EXPECT_EQ(result, "b_1.jpg (failed) b_2.jpg (failed) b_3.jpg ");
}

TEST(OutputNamer, AnotherProcessRemovesAndCreatesNames) {
    TempFolder folder;
    const auto names = Names(folder.Path(), 6, [&](int use) {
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
    EXPECT_EQ(names, FreedNamesAreTakenAgain()
                         ? (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_1.jpg",
                                                     "b_3.jpg", "b_2.jpg"})
                         : (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg",
                                                     "b_5.jpg", "b_6.jpg"}));
}

#endif

TEST(TakenNames, RemembersRunsAndStraysAndSkipsThem) {
    const struct {
        const char* name;
        std::vector<std::int64_t> added;
        std::int64_t from;
        std::int64_t firstUnknown;
        std::vector<std::int64_t> contained;
        std::vector<std::int64_t> notContained;
    } cases[] = {
        {"nothing known", {}, 1, 1, {}, {0, 1, 2}},
        {"the plain name only", {0}, 1, 1, {0}, {1}},
        {"a run from 1", {1, 2, 3}, 1, 4, {1, 2, 3}, {0, 4}},
        {"strays above a hole", {1, 3, 4}, 1, 2, {1, 3, 4}, {2, 5}},
        {"a hole filled joins the strays to the run", {1, 3, 4, 2}, 2, 5, {1, 2, 3, 4}, {5}},
        {"from inside the run", {1, 2, 3, 7}, 2, 4, {7}, {4, 6, 8}},
        {"from 0 counts from 1", {}, 0, 1, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakenNames taken;
        for (const std::int64_t number : c.added) {
            taken.Add(number);
        }
        EXPECT_EQ(taken.IsEmpty(), c.added.empty());
        EXPECT_EQ(taken.FirstUnknownFrom(c.from), c.firstUnknown);
        for (const std::int64_t number : c.contained) {
            EXPECT_TRUE(taken.Contains(number)) << number;
        }
        for (const std::int64_t number : c.notContained) {
            EXPECT_FALSE(taken.Contains(number)) << number;
        }
        taken.Clear();
        EXPECT_TRUE(taken.IsEmpty());
    }
}

// Without a watch the namer remembers every name it found taken, its own and
// strays alike: a name freed behind it is not probed again, so the names run
// on, and n uses cost O(n) probes, not O(n^2).
TEST(OutputNamer, WithoutAWatchTheNamesRunOnPastANameFreedBehindThem) {
    const TempFolder folder;
    WriteFile(folder / "b_4.jpg", {}); // a stray
    OutputNamer namer(folder.Path().string(), "b", ".jpg");
    std::vector<std::string> names;
    for (int use = 0; use < 7; ++use) {
        if (use == 5) {
            fs::remove(folder / "b_4.jpg");
        }
        auto created = namer.CreateNext();
        ASSERT_TRUE(created.has_value());
        created->File.Close();
        names.push_back(fs::path(created->Name).filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "b_1.jpg", "b_2.jpg", "b_3.jpg", "b_5.jpg",
                                               "b_6.jpg", "b_7.jpg"}));
}
