// What a MOVIE argument of korvex-cli stands for, on the real file system in
// temporary folders: natively, and on Windows (under Wine) with its wildcards.

#include "jobs/MovieArguments.h"

#include "framework/FileException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "support/ChildProcess.h"

#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

using Paths = std::vector<std::string>;

Paths PathsOf(const MovieArgument& argument) {
    Paths paths;
    for (const FolderMovie& movie : argument.Movies) {
        paths.push_back(movie.Path);
    }
    return paths;
}

// A folder as a card holds it: movies in every case of ".mov", files that
// are no movies, and a subfolder whose name ends in ".mov" with a movie in it.
class CardFolder : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"b.mov", "A.MOV", "c.Mov", "_x.mov", "notes.txt", "b.mov.bak"}) {
            WriteFile(m_card / name, Frame(4, 0x11));
        }
        fs::create_directory(m_card.Path() / "sub.mov");
        WriteFile(m_card / "sub.mov/inner.mov", Frame(4, 0x11));
    }

    std::string Card() const { return m_card.Path().string(); }
    std::string In(const std::string& name) const { return Card() + kSeparator + name; }

    TempFolder m_card;
};

TEST_F(CardFolder, AFolderStandsForItsMoviesInNameOrder) {
    // Name order folds A to Z: "_" (0x5F) comes before every letter.
    const Paths expected = {In("_x.mov"), In("A.MOV"), In("b.mov"), In("c.Mov")};

    const MovieArgument plain = ExpandMovieArgument(Card());
    EXPECT_EQ(PathsOf(plain), expected);
    EXPECT_EQ(plain.Problem, "");

    // A separator at the end is not doubled.
    const MovieArgument withSeparator = ExpandMovieArgument(Card() + kSeparator);
    EXPECT_EQ(PathsOf(withSeparator), expected);
}

TEST_F(CardFolder, AFolderWithoutAMovieIsAProblem) {
    const MovieArgument sub = ExpandMovieArgument(In("sub.mov")); // holds inner.mov
    EXPECT_EQ(PathsOf(sub), Paths{In("sub.mov") + kSeparator + "inner.mov"});

    fs::remove(m_card.Path() / "sub.mov" / "inner.mov");
    WriteFile(m_card / "sub.mov/clip.mov.txt", {1});
    fs::create_directory(m_card.Path() / "sub.mov" / "deeper.mov");
    const MovieArgument empty = ExpandMovieArgument(In("sub.mov"));
    EXPECT_EQ(PathsOf(empty), Paths{});
    EXPECT_EQ(empty.Problem, "no .mov file in this folder");
    EXPECT_EQ(ExpandMovieArgument(In("sub.mov"), true).Problem,
              "no .mov file in this folder or its subfolders");

    // Movies only below: the problem says how many, and -r takes them.
    WriteFile(m_card / "sub.mov/deeper.mov/a.mov", {1});
    WriteFile(m_card / "sub.mov/deeper.mov/b.mov", {1});
    EXPECT_EQ(ExpandMovieArgument(In("sub.mov")).Problem,
              "no .mov file in this folder, but 2 in its subfolders; -r takes them");
    const MovieArgument below = ExpandMovieArgument(In("sub.mov"), true);
    EXPECT_EQ(below.Problem, "");
    ASSERT_EQ(below.Movies.size(), 2u);
    EXPECT_EQ(below.Movies[0].Subfolders, Paths{"deeper.mov"});
}

TEST_F(CardFolder, FilesAndMissingNamesStandForThemselves) {
    for (const std::string& argument :
         {In("notes.txt"), In("A.MOV"), In("gone.mov"), In("no/such/folder.mov")}) {
        const MovieArgument expanded = ExpandMovieArgument(argument);
        EXPECT_EQ(PathsOf(expanded), Paths{argument});
        EXPECT_EQ(expanded.Problem, "");
    }
}

#ifdef _WIN32

TEST_F(CardFolder, WildcardsMatchFilesInNameOrder) {
    const struct {
        std::string pattern;
        Paths expected;
    } cases[] = {
        {"*.mov", {"_x.mov", "A.MOV", "b.mov", "c.Mov"}}, // any case, files only
        {"?.MOV", {"A.MOV", "b.mov", "c.Mov"}},
        {"b.mov*", {"b.mov", "b.mov.bak"}},
        {"*s.txt", {"notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Paths expected;
        for (const std::string& name : c.expected) {
            expected.push_back(In(name));
        }
        const MovieArgument expanded = ExpandMovieArgument(In(c.pattern));
        EXPECT_EQ(PathsOf(expanded), expected);
        EXPECT_EQ(expanded.Problem, "");
    }

    for (const std::string& pattern : {In("none*.mov"), In("sub*"), In("nowhere\\*.mov")}) {
        SCOPED_TRACE(pattern);
        const MovieArgument expanded = ExpandMovieArgument(pattern);
        EXPECT_EQ(PathsOf(expanded), Paths{});
        EXPECT_EQ(expanded.Problem, "no file matches this pattern");
    }

    // Wildcards before the last part are no pattern: the name stays as it is.
    const MovieArgument inFolderPart = ExpandMovieArgument(In("s*\\inner.mov"));
    EXPECT_EQ(PathsOf(inFolderPart), Paths{In("s*\\inner.mov")});
}

#else

TEST_F(CardFolder, WildcardsAreTheShellsAffair) {
    const MovieArgument expanded = ExpandMovieArgument(In("*.mov"));
    EXPECT_EQ(PathsOf(expanded), Paths{In("*.mov")});
    EXPECT_EQ(expanded.Problem, "");
}

TEST_F(CardFolder, AFolderThatCannotBeReadThrows) {
    ASSERT_EQ(::chmod(Card().c_str(), 0311), 0); // may be entered, not listed
    const std::string result = RunUnprivileged([&] {
        try {
            ExpandMovieArgument(Card());
            return std::string("no exception");
        } catch (const CFileException& e) {
            return e.GetErrorMessage();
        }
    });
    EXPECT_EQ(result, "Access to " + Card() + " was denied.");
}

#endif

TEST(MovieNameOrder, FoldsLettersThenComparesBytes) {
    const struct {
        std::string a, b;
        bool less;
    } cases[] = {
        {"A.MOV", "b.mov", true},           {"b.mov", "A.MOV", false}, {"a.mov", "B.MOV", true},
        {"_x.mov", "a.mov", true},          // "_" lies before the letters once they are folded
        {"clip2.mov", "clip10.mov", false}, // no number order
        {"A.MOV", "a.mov", true},           // the same but for case: bytes decide
        {"a.mov", "A.MOV", false},          {"a.mov", "a.mov", false}, {"a.mov", "a.mov1", true},
        {"\xD0\xBA.mov", "z.mov", false}, // beyond ASCII by the bytes
        {"Z.mov", "_a.mov", false},         // Z folds to z, which lies after "_"
        {"y.mov", "Z.MOV", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MovieNameOrder(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

} // namespace
