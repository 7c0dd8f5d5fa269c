/*
 * Checks FullPath against two kinds of input: absolute paths must come back byte for byte, and
 * relative ones must be joined to the process's current folder. CurrentFolder moves the whole
 * process for a scope and its destructor moves it back, so nested objects undo their moves in
 * reverse order. The expected texts are built from fs::current_path().
 */
#include "framework/FullPath.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// u8string() yields char8_t text, which does not convert to std::string, so the bytes are copied
// one by one.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The process's current folder, moved for the object's life.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    fs::path m_previous;
};

} // namespace

TEST(FullPath, AbsolutePathsStayAsGiven) {
#ifdef _WIN32
    const char* const paths[] = {"C:\\", "C:\\movies", "C:\\movies\\"};
#else
    const char* const paths[] = {"/", "/movies", "/movies/",
                                 "/a b/\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE/"};
#endif
    for (const char* path : paths) {
        EXPECT_EQ(FullPath(path), path);
    }
}

// Relative paths, the empty one included, in an ordinary folder and in the
// root, which alone ends in a separator: one separator between the two, and
// a trailing one kept.
TEST(FullPath, RelativePathsStartAtTheCurrentFolder) {
    const TempFolder folder;
    // Declared after folder, so destroyed before it: the process has left the folder when
    // TempFolder's destructor runs.
    const CurrentFolder inFolder(folder.Path());
    // Asked of the system instead of taken from folder, as the two texts can differ where a
    // symbolic link is on the way.
    const std::string here = Utf8(fs::current_path());
    const std::string root = Utf8(fs::current_path().root_path());
    ASSERT_EQ(root.back(), kSeparator);
    const std::string sub = std::string("sub") + kSeparator;
    const struct {
        std::string current;
        std::string path;
        std::string full;
    } cases[] = {
        {here, "", here},
        {here, ".", here},
        {here, "sub", here + kSeparator + "sub"},
        {here, sub, here + kSeparator + sub},
        {root, "", root},
        {root, ".", root},
        {root, "sub", root + "sub"},
        {root, sub, root + sub},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current + " + " + c.path);
        // Built from char8_t so that the bytes are read as UTF-8 on Windows too.
        const CurrentFolder inCurrent(fs::path(std::u8string(c.current.begin(), c.current.end())));
        EXPECT_EQ(FullPath(c.path), c.full);
    }
}
