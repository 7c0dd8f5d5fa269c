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
    // The device namespace is as verbatim as \\?\: only a backslash separates.
    {"\\\\.\\C:\\a/b", {"\\\\.\\C:\\a/", "b"}, {"\\\\.\\C:\\", "a/b"}},
    {"\\\\.\\COM1", {"", "\\\\.\\COM1"}, {"\\\\.\\COM1", ""}}, // a device: a root
    {"1:x", {"", "1:x"}, {"", "1:x"}},                         // no drive without a letter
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
        // Verbatim folders: a drive's root needs its backslash, and a slash
        // at the end is part of the last name, not a separator.
        {"\\\\?\\C:", "\\\\?\\C:/b.jpg", "\\\\?\\C:\\b.jpg"},
        {"\\\\?\\C:\\a/", "\\\\?\\C:\\a/b.jpg", "\\\\?\\C:\\a/\\b.jpg"},
        {"\\\\.\\C:\\a/", "\\\\.\\C:\\a/b.jpg", "\\\\.\\C:\\a/\\b.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, "b.jpg", PathStyle::Posix), c.posix) << c.folder;
        EXPECT_EQ(JoinPath(c.folder, "b.jpg", PathStyle::Windows), c.windows) << c.folder;
        // A joined name is the name part of the result, and the folder part
        // joins it back to the same path.
        for (const auto& [joined, style] :
             {std::pair{c.posix, PathStyle::Posix}, std::pair{c.windows, PathStyle::Windows}}) {
            EXPECT_EQ(NamePart(joined, style), "b.jpg") << joined;
            EXPECT_EQ(JoinPath(FolderPart(joined, style), "b.jpg", style), joined) << joined;
        }
    }
    // Every split path that has a name is its two parts joined again.
    for (const auto& row : kSplits) {
        if (!row.windows.name.empty()) {
            EXPECT_EQ(JoinPath(row.windows.folder, row.windows.name, PathStyle::Windows), row.path)
                << row.path;
        }
    }
}

namespace {

// A path of exactly length characters: start, then "a"s, then end.
std::string Filled(const std::string& start, std::size_t length, const std::string& end = "") {
    return start + std::string(length - start.size() - end.size(), 'a') + end;
}

// start, then count times piece.
std::string Repeated(const std::string& start, const std::string& piece, int count) {
    std::string path = start;
    for (int i = 0; i < count; ++i) {
        path += piece;
    }
    return path;
}

} // namespace

TEST(PathParts, VerbatimPathFrom260Characters) {
    const std::string current = "C:\\cards";
    const std::string long200 = std::string(200, 'f'); // one folder's name
    const std::string deep = long200 + "\\" + std::string(100, 'g');
    const struct {
        const char* what;
        std::string path;
        std::string current;
        std::string expected;
    } cases[] = {
        {"short", "C:\\cards\\P1.MOV", current, "C:\\cards\\P1.MOV"},
        {"259: as given", Filled("C:\\", 259), current, Filled("C:\\", 259)},
        {"260: verbatim", Filled("C:\\", 260), current, "\\\\?\\" + Filled("C:\\", 260)},
        {"259 UTF-16 units in 515 bytes: as given", Repeated("C:\\", "\xD1\x84", 256), current,
         Repeated("C:\\", "\xD1\x84", 256)},
        {"a surrogate pair counts two", Repeated("C:\\", "\xF0\x9F\x8E\xA5", 128) + "a", current,
         "\\\\?\\" + Repeated("C:\\", "\xF0\x9F\x8E\xA5", 128) + "a"},
        {"slashes", "C:/" + long200 + "/" + long200, current,
         "\\\\?\\C:\\" + long200 + "\\" + long200},
        {"doubled separators", "C:\\\\" + long200 + "\\\\" + long200, current,
         "\\\\?\\C:\\" + long200 + "\\" + long200},
        {"a folder keeps its last separator", "C:\\" + deep + "\\", current,
         "\\\\?\\C:\\" + deep + "\\"},
        {"relative, short but long in full", "P1.MOV", "C:\\" + deep,
         "\\\\?\\C:\\" + deep + "\\P1.MOV"},
        {"relative", deep + "\\P1.MOV", current, "\\\\?\\C:\\cards\\" + deep + "\\P1.MOV"},
        {"drive-relative, the current drive", "c:" + deep, current, "\\\\?\\C:\\cards\\" + deep},
        {"drive-relative, another drive", "D:" + deep, current, "\\\\?\\D:\\" + deep},
        {"the current drive's root", "\\" + deep, current, "\\\\?\\C:\\" + deep},
        {"the current share's root", "\\" + deep, "\\\\nas\\photos\\2024",
         "\\\\?\\UNC\\nas\\photos\\" + deep},
        {"relative on a share", deep, "\\\\nas\\photos", "\\\\?\\UNC\\nas\\photos\\" + deep},
        {"a share", "\\\\nas\\photos\\" + deep, current, "\\\\?\\UNC\\nas\\photos\\" + deep},
        {"a share by slashes", "//nas/photos/" + deep, current, "\\\\?\\UNC\\nas\\photos\\" + deep},
        {". and ..", "C:\\" + long200 + "\\.\\x\\..\\" + long200 + "\\..\\P1.MOV", current,
         "\\\\?\\C:\\" + long200 + "\\P1.MOV"},
        {".. never above the root", "C:\\..\\..\\" + deep, current, "\\\\?\\C:\\" + deep},
        {".. never above a share", "\\\\nas\\photos\\..\\" + deep, current,
         "\\\\?\\UNC\\nas\\photos\\" + deep},
        {"relative with ..", "..\\" + deep, "C:\\cards\\2024", "\\\\?\\C:\\cards\\" + deep},
        {"already verbatim, taken literally", "\\\\?\\C:\\" + long200 + "\\.\\a/b\\" + long200,
         current, "\\\\?\\C:\\" + long200 + "\\.\\a/b\\" + long200},
        {"a verbatim share", "\\\\?\\UNC\\nas\\photos\\" + deep, current,
         "\\\\?\\UNC\\nas\\photos\\" + deep},
        {"a device", "\\\\.\\" + deep, current, "\\\\.\\" + deep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VerbatimPath(c.path, c.current), c.expected) << c.what;
    }
}
