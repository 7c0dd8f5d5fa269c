#include "framework/PathParts.h"

#include <gtest/gtest.h>

namespace {

struct Split {
    std::string folder;
    std::string name;
};

// Each path as both systems read it. The Windows rules are pure text, so they
// run on every platform; the system's own rules are the row's column for it.
const struct {
    std::string path;
    Split posix;
    Split windows;
} kSplits[] = {
    {"clip.mov", {"", "clip.mov"}, {"", "clip.mov"}},
    {"/cards/DCIM/P1.MOV", {"/cards/DCIM/", "P1.MOV"}, {"/cards/DCIM/", "P1.MOV"}},
    {"/", {"/", ""}, {"/", ""}},
    {"/x", {"/", "x"}, {"/", "x"}},
    {"a/b/", {"a/b/", ""}, {"a/b/", ""}}, // a trailing separator: no name
    {"a//b", {"a//", "b"}, {"a//", "b"}},
    {"/movies/Фильм.mov", {"/movies/", "Фильм.mov"}, {"/movies/", "Фильм.mov"}},
    // The Windows forms; a POSIX name may hold backslashes and colons.
    {"C:\\x", {"", "C:\\x"}, {"C:\\", "x"}},
    {"C:x", {"", "C:x"}, {"C:", "x"}}, // drive-relative: C's current folder
    {"C:", {"", "C:"}, {"C:", ""}},    // a bare drive
    {"C:\\", {"", "C:\\"}, {"C:\\", ""}},
    {"\\x", {"", "\\x"}, {"\\", "x"}}, // the current drive's root
    {"C:\\Movies/P2.MOV", {"C:\\Movies/", "P2.MOV"}, {"C:\\Movies/", "P2.MOV"}},
    {"C:/a\\b", {"C:/", "a\\b"}, {"C:/a\\", "b"}},
    {"C:\\a\\\\", {"", "C:\\a\\\\"}, {"C:\\a\\\\", ""}},
    {"\\\\server\\share\\x", {"", "\\\\server\\share\\x"}, {"\\\\server\\share\\", "x"}},
    {"\\\\server\\share", {"", "\\\\server\\share"}, {"\\\\server\\share", ""}}, // a root
    {"//server/share/x", {"//server/share/", "x"}, {"//server/share/", "x"}},
    {"\\\\?\\C:\\x", {"", "\\\\?\\C:\\x"}, {"\\\\?\\C:\\", "x"}},
    {"\\\\?\\C:", {"", "\\\\?\\C:"}, {"\\\\?\\C:", ""}},
    // Verbatim: only a backslash separates.
    {"\\\\?\\C:\\a/b", {"\\\\?\\C:\\a/", "b"}, {"\\\\?\\C:\\", "a/b"}},
    {"\\\\?\\UNC\\server\\share",
     {"", "\\\\?\\UNC\\server\\share"},
     {"\\\\?\\UNC\\server\\share", ""}},
    {"1:x", {"", "1:x"}, {"", "1:x"}}, // no drive without a letter
};

void ExpectSplit(const std::string& path, PathStyle style, const Split& expected) {
    EXPECT_EQ(FolderPart(path, style), expected.folder) << path;
    EXPECT_EQ(NamePart(path, style), expected.name) << path;
}

} // namespace

TEST(PathParts, SplitsEveryFormByBothRules) {
    for (const auto& c : kSplits) {
        ExpectSplit(c.path, PathStyle::Posix, c.posix);
        ExpectSplit(c.path, PathStyle::Windows, c.windows);
        // The two parts always make the path again.
        EXPECT_EQ(FolderPart(c.path) + NamePart(c.path), c.path);
    }
}

TEST(PathParts, TheSystemsOwnRulesAreItsColumn) {
#ifdef _WIN32
    EXPECT_EQ(SystemPathStyle(), PathStyle::Windows);
#else
    EXPECT_EQ(SystemPathStyle(), PathStyle::Posix);
#endif
    for (const auto& c : kSplits) {
        const Split expected = SystemPathStyle() == PathStyle::Windows ? c.windows : c.posix;
        EXPECT_EQ(FolderPart(c.path), expected.folder) << c.path;
        EXPECT_EQ(NamePart(c.path), expected.name) << c.path;
    }
}

TEST(PathParts, BaseNameIsTheNameUpToItsLastDot) {
    const struct {
        std::string name;
        std::string base;
    } cases[] = {
        {"P1010001.MOV", "P1010001"},
        {"clip", ""}, // no dot
        {".mov", ""}, // its only dot first
        {"a.b.c.mov", "a.b.c"},
        {"trailing.", "trailing"},
        {"Фильм.mov", "Фильм"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BaseName(c.name), c.base) << c.name;
    }
}

TEST(PathParts, JoinPathPutsOneSeparatorWhereOneIsMissing) {
    const struct {
        std::string folder;
        std::string posix;
        std::string windows;
    } cases[] = {
        {"", "b.jpg", "b.jpg"}, // the current folder
        {"/", "/b.jpg", "/b.jpg"},
        {"/movies", "/movies/b.jpg", "/movies\\b.jpg"},
        {"/movies/", "/movies/b.jpg", "/movies/b.jpg"},
        {"/movies\\", "/movies\\/b.jpg", "/movies\\b.jpg"}, // a name's backslash on POSIX
        {"C:", "C:/b.jpg", "C:b.jpg"},                      // drive C's current folder
        {"C:\\", "C:\\/b.jpg", "C:\\b.jpg"},
        {"C:\\movies", "C:\\movies/b.jpg", "C:\\movies\\b.jpg"},
        {"\\\\server\\share", "\\\\server\\share/b.jpg", "\\\\server\\share\\b.jpg"},
        {"\\\\server\\share\\", "\\\\server\\share\\/b.jpg", "\\\\server\\share\\b.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, "b.jpg", PathStyle::Posix), c.posix) << c.folder;
        EXPECT_EQ(JoinPath(c.folder, "b.jpg", PathStyle::Windows), c.windows) << c.folder;
        // A joined name is the name part of the result, in the folder part.
        EXPECT_EQ(NamePart(c.windows, PathStyle::Windows), "b.jpg") << c.folder;
    }
}
