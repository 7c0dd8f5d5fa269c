/*
 * Holds ParseCommandLine to its answers for whole argument lists, given without the program's
 * name. Each test is a table: rows that should parse compare the fields of the resulting
 * CommandLine, and rows that should fail compare the exact wording of Problem. The action in Do is
 * checked first, since the other fields mean something only for the action they belong to. The
 * tests for WAV files and for repair share ExpectUsageErrors for their refused lines.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using Action = CommandLine::Action;

namespace {

// A refused line and the full text of its problem. Action::UsageError is the enumerator of the
// parser's result and has nothing to do with this struct but the name.
struct UsageError {
    std::vector<std::string> arguments;
    std::string problem;
};

// Each command line is refused with its problem.
template <std::size_t N> void ExpectUsageErrors(const UsageError (&errors)[N]) {
    // The array comes in by reference, which keeps its length N and lets the loop reach every row
    // without a separate count.
    for (const UsageError& c : errors) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.Do, Action::UsageError);
        EXPECT_EQ(line.Problem, c.problem);
    }
}

} // namespace

// Options and movies may come in any order. With neither -p nor -s both pictures and sound are
// taken; naming one turns the other off, and naming both is the same as naming none. In a cluster
// of short options, -o takes the rest as its folder, or the next argument if nothing is left:
// -pqoout and -pqo out mean the same. The first -- ends the options, so a second one is a movie
// name, as a lone - is everywhere.
TEST(CommandLine, ReadsOptionsAndMovies) {
    const struct {
        std::vector<std::string> arguments;
        int pictures, sound;
        // Empty when no -o was given. An empty folder from the user is refused, so the two cases
        // cannot be confused.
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
        {{"[Trip]", "[a,b].mov", "/?"}, 1, 1, "", false, {"[Trip]", "[a,b].mov", "/?"}},
        {{"-o", "[out]", "a.mov"}, 1, 1, "[out]", false, {"a.mov"}},
        {{"a.mov", "--", "--", "-x"}, 1, 1, "", false, {"a.mov", "--", "-x"}},
    };
    // No style is passed here, and /? has to come out as a movie name; brackets in names stay as
    // typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        // Stops the test at a line that was refused and prints the reason, instead of reporting
        // each field as wrong.
        ASSERT_EQ(line.Do, Action::Extract) << line.Problem;
        EXPECT_EQ(line.Options.GetPictures, c.pictures);
        EXPECT_EQ(line.Options.GetSound, c.sound);
        EXPECT_EQ(line.OutputFolder, c.folder);
        EXPECT_EQ(line.Quiet, c.quiet);
        EXPECT_EQ(line.Movies, c.movies);
    }
}

// Help and version win over errors wherever they stand in front of --, even behind an unknown
// option, and version wins over help. An unknown option is named without what surrounds it: -px
// and -xp both report -x, --bogus=1 reports --bogus. Options are not completed from a shortened
// form, so --pict is unknown. The short and the long form count as one option, which makes -ox
// with --output=y a repetition.
TEST(CommandLine, HelpAndVersionAnswerAtOnceElseTheFirstErrorDecides) {
    const struct {
        std::vector<std::string> arguments;
        Action expected;
        std::string problem;
    } cases[] = {
        {{"--help"}, Action::Help, ""},
        {{"a.mov", "-h"}, Action::Help, ""},
        {{"-ph", "a.mov"}, Action::Help, ""},
        {{"--bogus", "--help"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--version", "--bogus"}, Action::Version, ""},
        {{"--help", "--version"}, Action::Version, ""},
        {{"--", "--help"}, Action::Extract, ""}, // a movie of that name
        {{}, Action::UsageError, "no movie given"},
        {{"-p", "-q"}, Action::UsageError, "no movie given"},
        {{"a.mov", ""}, Action::UsageError, "empty movie name"},
        {{"--", ""}, Action::UsageError, "empty movie name"},
        {{"-x", "a.mov"}, Action::UsageError, "unknown option -x"},
        {{"-px", "a.mov"}, Action::UsageError, "unknown option -x"},
        {{"-xp", "a.mov"}, Action::UsageError, "unknown option -x"},
        {{"--pict", "a.mov"}, Action::UsageError, "unknown option --pict"},
        {{"--bogus=1", "a.mov"}, Action::UsageError, "unknown option --bogus"},
        {{"-V", "a.mov"}, Action::UsageError, "unknown option -V"},
        {{"--quiet=yes", "a.mov"}, Action::UsageError, "--quiet: takes no value"},
        {{"--pictures=false", "a.mov"}, Action::UsageError, "--pictures: takes no value"},
        {{"a.mov", "-o"}, Action::UsageError, "--output: 1 required DIR missing"},
        {{"a.mov", "--output"}, Action::UsageError, "--output: 1 required DIR missing"},
        {{"-o", "", "a.mov"}, Action::UsageError, "-o/--output needs a folder"},
        // An empty value after "=" is none, not a sign to take the next argument.
        {{"--output=", "a.mov"}, Action::UsageError, "-o/--output needs a folder"},
        {{"--output=", "card", "a.mov"}, Action::UsageError, "-o/--output needs a folder"},
        {{"--rate=", "8000", "a.mov"}, Action::UsageError, "--rate needs a number"},
        {{"--repair", "--like=", "b.mov", "a.mov"}, Action::UsageError, "--like needs a movie"},
        {{"--repair", "--fps=", "15", "a.mov"}, Action::UsageError, "--fps needs a number"},
        {{"--", "--output=", "a.mov"}, Action::Extract, ""}, // a movie of that name
        {{"-o", "x", "-o", "y", "a.mov"}, Action::UsageError, "-o/--output given more than once"},
        {{"-ox", "--output=y", "a.mov"}, Action::UsageError, "-o/--output given more than once"},
    };
    // Problem is compared for every row, so a help or version request must also leave it empty
    // when a wrong option stands beside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.Do, c.expected);
        EXPECT_EQ(line.Problem, c.problem);
    }
}

// The style is passed in, so both sets of rules can be tested on either platform. In Windows style
// /? works like --help, also between other arguments, until -- ends the options; in Posix style it
// is an ordinary name, since a path may start with a slash.
TEST(CommandLine, SlashQuestionMarkAsksForHelpOnWindowsOnly) {
    const struct {
        std::vector<std::string> arguments;
        CommandLineStyle style;
        Action expected;
    } cases[] = {
        {{"/?"}, CommandLineStyle::Windows, Action::Help},
        {{"a.mov", "/?", "--bogus"}, CommandLineStyle::Windows, Action::Help},
        {{"--", "/?"}, CommandLineStyle::Windows, Action::Extract}, // a movie of that name
        {{"/?"}, CommandLineStyle::Posix, Action::Extract},
        {{"/h", "a.mov"}, CommandLineStyle::Windows, Action::Extract}, // no other /x options
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(ParseCommandLine(c.arguments, c.style).Do, c.expected);
    }
}

// A rate of 0 means that none was given. The user cannot ask for it, as the accepted range is 1 to
// 1000000 with both ends included.
TEST(CommandLine, WavAndItsRate) {
    const struct {
        std::vector<std::string> arguments;
        bool wav;
        std::uint32_t rate;
    } cases[] = {
        {{"a.mov"}, false, 0},
        {{"-w", "a.mov"}, true, 0},
        {{"a.mov", "--wav"}, true, 0},
        {{"-sw", "a.mov"}, true, 0},
        {{"--rate", "8000", "a.mov"}, true, 8000}, // --rate alone asks for a WAV file
        {{"-w", "--rate=11025", "a.mov"}, true, 11025},
        {{"--rate", "1", "a.mov"}, true, 1},
        {{"--rate", "1000000", "a.mov"}, true, 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        ASSERT_EQ(line.Do, Action::Extract) << line.Problem;
        EXPECT_EQ(line.Wav, c.wav);
        EXPECT_EQ(line.Rate, c.rate);
        // A rate given as a separate argument belongs to --rate and must not be left over as a
        // movie called 8000.
        EXPECT_EQ(line.Movies, std::vector<std::string>{"a.mov"});
    }

    // The number is checked before it is narrowed: 4294975296 is 2 to the power of 32 plus 8000
    // and would pass as 8000 if cut to 32 bits. -8000 is read as the value of --rate, not as
    // options, and 8k is refused whole instead of being read as 8. Giving the option twice is an
    // error even when both values agree.
    const UsageError errors[] = {
        {{"--rate", "0", "a.mov"}, "--rate: Value 0 not in range 1 to 1000000"},
        {{"--rate", "1000001", "a.mov"}, "--rate: Value 1000001 not in range 1 to 1000000"},
        {{"--rate", "4294975296", "a.mov"}, "--rate: Value 4294975296 not in range 1 to 1000000"},
        {{"--rate", "-8000", "a.mov"}, "--rate: Value -8000 not in range 1 to 1000000"},
        {{"--rate", "8k", "a.mov"}, "--rate: Value 8k not in range 1 to 1000000"},
        {{"a.mov", "--rate"}, "--rate: 1 required HZ missing"},
        {{"--rate", "8000", "--rate=8000", "a.mov"}, "--rate given more than once"},
        {{"--wav=1", "a.mov"}, "--wav: takes no value"},
    };
    ExpectUsageErrors(errors);
}

// With --repair the rates describe the movie to be written. An empty like and zeros mean that the
// user left the choice open; a --like movie may be combined with a rate of its own, as in the
// third row.
TEST(CommandLine, RepairWithItsRateSources) {
    const struct {
        std::vector<std::string> arguments;
        std::string like;
        std::uint32_t fps, rate;
    } cases[] = {
        {{"--repair", "a.mov"}, "", 0, 0},
        {{"a.mov", "--repair", "--like", "good.mov"}, "good.mov", 0, 0},
        {{"--repair", "--like=g.mov", "--fps", "15", "a.mov"}, "g.mov", 15, 0},
        {{"--repair", "--fps=1000", "--rate", "65535", "a.mov"}, "", 1000, 65535},
        {{"--repair", "--rate", "8000", "-qo", "out", "a.mov"}, "", 0, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        ASSERT_EQ(line.Do, Action::Extract) << line.Problem;
        // Has no column in the table because every row asks for a repair.
        EXPECT_TRUE(line.Repair);
        EXPECT_FALSE(line.Wav); // --rate is the repaired movie's sound rate here
        EXPECT_EQ(line.Like, c.like);
        EXPECT_EQ(line.Fps, c.fps);
        EXPECT_EQ(line.Rate, c.rate);
        EXPECT_EQ(line.Movies, std::vector<std::string>{"a.mov"});
    }

    // Some options exclude each other and some need each other. 65536 is inside the range of a
    // plain --rate but too high for a repair, which ends at 65535. --fps takes whole numbers only,
    // so 12.5 is refused and not rounded. -p with --rate gets the message about -w although no -w
    // was typed, because --rate without --repair asks for a WAV file by itself.
    const UsageError errors[] = {
        {{"--like", "g.mov", "a.mov"}, "--like goes with --repair"},
        {{"--fps", "15", "a.mov"}, "--fps goes with --repair"},
        {{"--repair", "-p", "a.mov"}, "--repair takes no -p, -s or -w"},
        {{"--repair", "-w", "a.mov"}, "--repair takes no -p, -s or -w"},
        {{"--repair", "--rate", "65536", "a.mov"}, "--rate with --repair is at most 65535"},
        {{"--repair", "--fps", "0", "a.mov"}, "--fps: 0 is not a whole number from 1 to 1000"},
        {{"--repair", "--fps", "12.5", "a.mov"},
         "--fps: 12.5 is not a whole number from 1 to 1000"},
        {{"--repair", "--fps", "1001", "a.mov"},
         "--fps: 1001 is not a whole number from 1 to 1000"},
        {{"-p", "-w", "a.mov"},
         "-w writes the sound as a WAV file; -p alone takes no sound (add -s)"},
        {{"-p", "--rate", "8000", "a.mov"},
         "-w writes the sound as a WAV file; -p alone takes no sound (add -s)"},
        {{"--repair", "--like", "", "a.mov"}, "--like needs a movie"},
        {{"--repair", "--like", "x", "--like", "y", "a.mov"}, "--like given more than once"},
        {{"--repair=1", "a.mov"}, "--repair: takes no value"},
    };
    ExpectUsageErrors(errors);
}
