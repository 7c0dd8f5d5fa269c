#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using Action = CommandLine::Action;

TEST(CommandLine, ReadsOptionsAndMovies) {
    const struct {
        std::vector<std::string> arguments;
        int pictures, sound;
        std::string folder;
        bool quiet;
        std::vector<std::string> movies;
    } cases[] = {
        {{"a.mov"}, 1, 1, "", false, {"a.mov"}},
        {{"-p", "a.mov"}, 1, 0, "", false, {"a.mov"}},
        {{"--sound", "a.mov"}, 0, 1, "", false, {"a.mov"}},
        {{"-ps", "a.mov"}, 1, 1, "", false, {"a.mov"}},
        {{"a.mov", "-s", "b.mov"}, 0, 1, "", false, {"a.mov", "b.mov"}},
        {{"-qo", "out", "a.mov"}, 1, 1, "out", true, {"a.mov"}},
        {{"-pqoout", "a.mov"}, 1, 0, "out", true, {"a.mov"}},
        {{"--output", "out", "--quiet", "a.mov"}, 1, 1, "out", true, {"a.mov"}},
        {{"--output=my out", "a.mov"}, 1, 1, "my out", false, {"a.mov"}},
        {{"-o", "-p", "a.mov"}, 1, 1, "-p", false, {"a.mov"}}, // DIR is taken as it is
        {{"--", "-p", "--help"}, 1, 1, "", false, {"-p", "--help"}},
        {{"-", "clip.mov"}, 1, 1, "", false, {"-", "clip.mov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        ASSERT_EQ(line.Do, Action::Extract) << line.Problem;
        EXPECT_EQ(line.Options.GetPictures, c.pictures);
        EXPECT_EQ(line.Options.GetSound, c.sound);
        EXPECT_EQ(line.OutputFolder, c.folder);
        EXPECT_EQ(line.Quiet, c.quiet);
        EXPECT_EQ(line.Movies, c.movies);
    }
}

TEST(CommandLine, FirstHelpVersionOrErrorDecides) {
    const struct {
        std::vector<std::string> arguments;
        Action expected;
        std::string problem;
    } cases[] = {
        {{"--help"}, Action::Help, ""},
        {{"a.mov", "-h"}, Action::Help, ""},
        {{"-ph", "a.mov"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--version", "--bogus"}, Action::Version, ""},
        {{"--bogus", "--help"}, Action::UsageError, "unknown option --bogus"},
        {{}, Action::UsageError, "no movie given"},
        {{"-p", "-q"}, Action::UsageError, "no movie given"},
        {{"a.mov", ""}, Action::UsageError, "empty movie name"},
        {{"--", ""}, Action::UsageError, "empty movie name"},
        {{"-x", "a.mov"}, Action::UsageError, "unknown option -x"},
        {{"-px", "a.mov"}, Action::UsageError, "unknown option -x"},
        {{"--pict", "a.mov"}, Action::UsageError, "unknown option --pict"},
        {{"-V", "a.mov"}, Action::UsageError, "unknown option -V"},
        {{"--quiet=yes", "a.mov"}, Action::UsageError, "--quiet takes no value"},
        {{"a.mov", "-o"}, Action::UsageError, "-o needs a folder"},
        {{"a.mov", "--output"}, Action::UsageError, "--output needs a folder"},
        {{"--output=", "a.mov"}, Action::UsageError, "-o/--output needs a folder"},
        {{"-o", "x", "-o", "y", "a.mov"}, Action::UsageError, "-o/--output given more than once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.Do, c.expected);
        EXPECT_EQ(line.Problem, c.problem);
    }
}
