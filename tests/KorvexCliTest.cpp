// korvex-cli end to end: the built binary as a child process on movies from
// the test movie builder, in temporary folders.

#include "support/ChildProcess.h"
#include "support/PictureName.h"
#include "support/TempFolder.h"
#include "support/TestMovie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

const std::string kCli = KORVEX_CLI_PATH;
const char kUsageFirstLine[] = "usage: korvex-cli [-p|--pictures]";

using Bytes = std::vector<unsigned char>;

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TestMovie SmallMovie(int frames = 3) {
    TestMovieOptions options;
    options.Frames = frames;
    return BuildTestMovie(options);
}

class KorvexCli : public testing::Test {
  protected:
    // Runs korvex-cli in the temporary folder.
    ProgramResult Cli(const std::vector<std::string>& arguments, bool stderrIsTerminal = false) {
        return RunProgram(kCli, arguments, {m_folder.Path().string(), stderrIsTerminal});
    }

    std::string WriteMovie(const std::string& name, const TestMovie& movie) {
        const std::string path = m_folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, movie.File);
        return path;
    }

    // The pictures base_first.jpg onward hold the movie's frames in order.
    void ExpectPictures(const std::string& folder, const std::string& base, const TestMovie& movie,
                        std::size_t first = 0) {
        for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
            const std::string name = PictureName(base, first + i);
            EXPECT_EQ(ReadFile(folder + "/" + name), movie.Frames[i]) << name;
        }
    }

    TempFolder m_folder;
};

TEST_F(KorvexCli, WritesEveryFrameAndTheSoundBesideTheMovie) {
    const TestMovie movie = SmallMovie();
    WriteMovie("clip.mov", movie);

    const ProgramResult run = Cli({"clip.mov"});

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "clip.mov\t3 pictures\tclip.raw\t" + std::to_string(movie.Sound().size()) +
                           " bytes\n");
    EXPECT_EQ(run.Err, ""); // no progress when stderr is no terminal
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"clip.mov", "clip.jpg", "clip_1.jpg",
                                                       "clip_2.jpg", "clip.raw"}));
    ExpectPictures(m_folder.Path().string(), "clip", movie);
    EXPECT_EQ(ReadFile(m_folder / "clip.raw"), movie.Sound());
}

TEST_F(KorvexCli, ReadsEveryLayoutOfTheBuilder) {
    struct Layout {
        const char* name;
        TestMovieOptions options;
    };
    std::vector<Layout> layouts(4);
    layouts[0] = {"one frame", {}};
    layouts[0].options.Frames = 1;
    layouts[1] = {"movie atom first", {}};
    layouts[1].options.MovieAtomFirst = true;
    layouts[2] = {"V = 4660 and atoms full of markers behind the media data", {}};
    layouts[2].options.V = 4660;
    layouts[2].options.BytesAfterMedia = 100;
    layouts[3] = {"movie atom first, V = 65535, markers behind", {}};
    layouts[3].options.MovieAtomFirst = true;
    layouts[3].options.V = 65535;
    layouts[3].options.BytesAfterMedia = 9;

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const TestMovie movie = BuildTestMovie(layout.options);
        const TempFolder out;
        WriteMovie("m.mov", movie);

        const ProgramResult run = Cli({"-o", out.Path().string(), "m.mov"});

        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(out.Names().size(), movie.Frames.size() + 1);
        ExpectPictures(out.Path().string(), "m", movie);
        EXPECT_EQ(ReadFile(out / "m.raw"), movie.Sound());
    }
}

TEST_F(KorvexCli, SecondRunTakesTheNextFreeNamesAndLeavesTheFirstAlone) {
    const TestMovie movie = SmallMovie();
    WriteMovie("clip.mov", movie);
    ASSERT_EQ(Cli({"clip.mov"}).ExitCode, 0);

    const ProgramResult second = Cli({"clip.mov"});

    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_EQ(second.Out, "clip.mov\t3 pictures\tclip_1.raw\t" +
                              std::to_string(movie.Sound().size()) + " bytes\n");
    EXPECT_EQ(m_folder.Names().size(), 1 + 6 + 2u);
    ExpectPictures(m_folder.Path().string(), "clip", movie, 0);
    ExpectPictures(m_folder.Path().string(), "clip", movie, 3);
    EXPECT_EQ(ReadFile(m_folder / "clip.raw"), movie.Sound());
    EXPECT_EQ(ReadFile(m_folder / "clip_1.raw"), movie.Sound());
}

TEST_F(KorvexCli, PicturesOnlyOrSoundOnly) {
    const TestMovie movie = SmallMovie(2);
    const std::string sound = std::to_string(movie.Sound().size());
    const struct {
        const char* option;
        std::set<std::string> files;
        std::string out;
    } cases[] = {
        {"-p", {"clip.mov", "clip.jpg", "clip_1.jpg"}, "clip.mov\t2 pictures\tno sound asked\n"},
        {"--pictures",
         {"clip.mov", "clip.jpg", "clip_1.jpg"},
         "clip.mov\t2 pictures\tno sound asked\n"},
        {"-s", {"clip.mov", "clip.raw"}, "clip.mov\t0 pictures\tclip.raw\t" + sound + " bytes\n"},
        {"-ps",
         {"clip.mov", "clip.jpg", "clip_1.jpg", "clip.raw"},
         "clip.mov\t2 pictures\tclip.raw\t" + sound + " bytes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const TempFolder folder;
        const std::string path = folder / "clip.mov";
        WriteFile(path, movie.File);

        const ProgramResult run = RunProgram(kCli, {c.option, path}, {m_folder.Path().string()});

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(folder.Names(), c.files);
    }
}

TEST_F(KorvexCli, OutputsGoBesideEachMovieOrIntoTheOutputFolder) {
    const TestMovie one = SmallMovie(1);
    const TestMovie two = SmallMovie(2);
    WriteMovie("a/one.mov", one);
    WriteMovie("b/two.mov", two);
    std::filesystem::create_directory(m_folder / "out");

    ASSERT_EQ(Cli({"a/one.mov", m_folder / "b/two.mov"}).ExitCode, 0);
    EXPECT_EQ(FilesIn(m_folder / "a"), (std::set<std::string>{"one.mov", "one.jpg", "one.raw"}));
    EXPECT_EQ(FilesIn(m_folder / "b"),
              (std::set<std::string>{"two.mov", "two.jpg", "two_1.jpg", "two.raw"}));

    const ProgramResult run = Cli({"-o", "out", "a/one.mov", "b/two.mov"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(FilesIn(m_folder / "out"),
              (std::set<std::string>{"one.jpg", "one.raw", "two.jpg", "two_1.jpg", "two.raw"}));
    ExpectPictures(m_folder / "out", "two", two);
    EXPECT_EQ(FilesIn(m_folder / "a").size(), 3u); // nothing more beside the movies
}

TEST_F(KorvexCli, GoesOnAfterARefusedOrMissingMovie) {
    const TestMovie movie = SmallMovie(1);
    WriteMovie("a.mov", movie);
    WriteFile(m_folder / "bad.mov", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    WriteMovie("c.mov", movie);
    const std::string missing = m_folder / "gone.mov";

    const ProgramResult run = Cli({"a.mov", "bad.mov", missing, "c.mov"});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "bad.mov: It is not file of OLYMPUS FE-150!\n" + missing + ": " + missing +
                           " was not found.\n");
    const std::string sound = std::to_string(movie.Sound().size());
    EXPECT_EQ(run.Out, "a.mov\t1 picture\ta.raw\t" + sound + " bytes\nc.mov\t1 picture\tc.raw\t" +
                           sound + " bytes\n");
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"a.mov", "a.jpg", "a.raw", "bad.mov",
                                                       "c.mov", "c.jpg", "c.raw"}));
}

TEST_F(KorvexCli, UsageErrorsExitWithTwoAndTouchNothing) {
    WriteMovie("clip.mov", SmallMovie(1));
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{}, "korvex-cli: no movie given"},
        {{"-x", "clip.mov"}, "korvex-cli: unknown option -x"},
        {{"clip.mov", "-o"}, "korvex-cli: -o needs a folder"},
        {{"-o", "nowhere", "clip.mov"}, "korvex-cli: no such folder: nowhere"},
        {{"-o", "clip.mov", "clip.mov"}, "korvex-cli: no such folder: clip.mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramResult run = Cli(c.arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), c.firstLine);
        EXPECT_NE(run.Err.find(kUsageFirstLine), std::string::npos);
        EXPECT_EQ(m_folder.Names(), std::set<std::string>{"clip.mov"});
    }
}

TEST_F(KorvexCli, HelpAndVersion) {
    const ProgramResult help = Cli({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind(kUsageFirstLine, 0), 0u);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
    EXPECT_EQ(help.Err, "");

    const ProgramResult version = Cli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "1.0.0.1\n");
}

TEST_F(KorvexCli, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    WriteMovie("clip.mov", SmallMovie(3));

    const ProgramResult shown = Cli({"clip.mov"}, true);
    EXPECT_EQ(shown.ExitCode, 0);
    // One redraw per pass: three frames and the last pass that finds none.
    EXPECT_NE(shown.Err.find("\rclip.mov  0%  pass 1"), std::string::npos) << shown.Err;
    EXPECT_NE(shown.Err.find("%  pass 4"), std::string::npos) << shown.Err;
    EXPECT_EQ(shown.Err.find("pass 5"), std::string::npos) << shown.Err;
    // Erased before the summary, so that it never stays on screen.
    EXPECT_TRUE(std::regex_search(shown.Err, std::regex("\r +\r$"))) << shown.Err;

    const ProgramResult quiet = Cli({"-q", "clip.mov"}, true);
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");
}

TEST_F(KorvexCli, PicturesThatCannotBeCreatedMakeTheRunFail) {
    // A 250-character base name: b.jpg fits the file system's 255, b_1.jpg
    // does not, so only the first picture can be made.
    const std::string base(250, 'b');
    const TestMovie movie = SmallMovie(3);
    WriteMovie(base + ".mov", movie);

    const ProgramResult run = Cli({base + ".mov"});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, base + ".mov\t1 picture\t" + base + ".raw\t" +
                           std::to_string(movie.Sound().size()) + " bytes\n");
    EXPECT_EQ(run.Err, base + ".mov: 2 of 3 pictures could not be created.\n");
}

} // namespace
