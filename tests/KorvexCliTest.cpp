// korvex-cli end to end: the built binary as a child process on movies from
// the test movie builder, in temporary folders.

#include "KorvexVersion.h"
#include "support/ChildProcess.h"
#include "support/ExpectedWavHeader.h"
#include "support/PictureName.h"
#include "support/TempFolder.h"
#include "support/TestMovieLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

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

// The lines a terminal shows after it received bytes, as far as korvex-cli
// and a reader of its results write there: a carriage return goes back to
// the line's start, a line feed to the next line's, and every other byte
// takes a column, over what stood there. Blanks at a line's end are not
// shown; the lines that hold nothing else are left out.
std::vector<std::string> ScreenLines(const std::string& received) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : received) {
        if (c == '\r' || c == '\n') {
            column = 0;
            if (c == '\n') {
                lines.emplace_back();
            }
        } else if (column < lines.back().size()) {
            lines.back()[column++] = c;
        } else {
            lines.back() += c;
            ++column;
        }
    }
    std::vector<std::string> shown;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) {
            shown.push_back(line);
        }
    }
    return shown;
}

// A WAV file of these samples as korvex-cli writes it.
Bytes WavFile(std::uint32_t rate, const Bytes& samples) {
    const auto count = static_cast<std::uint32_t>(samples.size());
    return Concat({ExpectedWavHeader(rate, count), samples, count % 2 != 0 ? Bytes{0} : Bytes{}});
}

// The file's bytes with the first sample description of its sound track
// changed: the offset from the "raw " format's first byte, and the new bytes.
// The movie atom lies behind the media data, whose sound never holds a space.
Bytes WithSoundDescription(Bytes file, std::size_t offset, const Bytes& bytes) {
    const std::string format = "raw ";
    const auto at = std::find_end(file.begin(), file.end(), format.begin(), format.end());
    std::copy(bytes.begin(), bytes.end(), at + static_cast<std::ptrdiff_t>(offset));
    return file;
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
    for (const TestMovieLayout& layout : TestMovieLayouts()) {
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

// With -r a folder stands for its whole tree; with -o as well, each movie's
// outputs go into the subfolders it lay in, so that movies of one name never
// mix, and a subfolder that cannot be made fails its movie only.
TEST_F(KorvexCli, RecursiveKeepsEachFoldersOutputsApart) {
    const TestMovie one = SmallMovie(1);
    const TestMovie two = SmallMovie(2);
    WriteMovie("card/DCIM/100OLYMP/P1010001.MOV", one);
    WriteMovie("card/DCIM/101OLYMP/P1010001.MOV", two);
    WriteMovie("card/DCIM/102OLYMP/P1010001.MOV", one);
    std::filesystem::create_directories(m_folder / "out/DCIM");
    WriteFile(m_folder / "out/DCIM/102OLYMP", {'x'}); // where a folder must go

    const ProgramResult flat = Cli({"-o", "out", "card"});
    EXPECT_EQ(flat.ExitCode, 1);
    EXPECT_EQ(flat.Err, "card: no .mov file in this folder, but 3 in its subfolders; -r takes "
                        "them\n");

    const ProgramResult run = Cli({"-r", "-o", "out", "card"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "card/DCIM/102OLYMP/P1010001.MOV: out/DCIM/102OLYMP contains an invalid "
                       "path.\n");
    // Three movies of one name: each line names its movie by its path.
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\t')), "card/DCIM/100OLYMP/P1010001.MOV");
    EXPECT_EQ(FilesIn(m_folder / "out/DCIM/100OLYMP"),
              (std::set<std::string>{"P1010001.jpg", "P1010001.raw"}));
    EXPECT_EQ(FilesIn(m_folder / "out/DCIM/101OLYMP"),
              (std::set<std::string>{"P1010001.jpg", "P1010001_1.jpg", "P1010001.raw"}));
    ExpectPictures(m_folder / "out/DCIM/101OLYMP", "P1010001", two);
    EXPECT_EQ(ReadFile(m_folder / "out/DCIM/102OLYMP"), Bytes{'x'});

    // Without -o the outputs stay beside each movie.
    ASSERT_EQ(Cli({"--recursive", "-p", "card"}).ExitCode, 0);
    EXPECT_EQ(FilesIn(m_folder / "card/DCIM/102OLYMP"),
              (std::set<std::string>{"P1010001.MOV", "P1010001.jpg"}));
}

TEST_F(KorvexCli, GoesOnAfterARefusedOrMissingMovie) {
    const TestMovie movie = SmallMovie(1);
    WriteMovie("a.mov", movie);
    WriteFile(m_folder / "bad.mov", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    WriteMovie("c.mov", movie);
    const std::string missing = m_folder / "gone.mov";

    const ProgramResult run = Cli({"a.mov", "bad.mov", missing, "c.mov"});

    EXPECT_EQ(run.ExitCode, 1);
    // The missing movie's message names it already: no second path in front.
    EXPECT_EQ(run.Err, "bad.mov: It is not file of OLYMPUS FE-150! It is not a QuickTime movie.\n" +
                           missing + " was not found.\n");
    const std::string sound = std::to_string(movie.Sound().size());
    EXPECT_EQ(run.Out, "a.mov\t1 picture\ta.raw\t" + sound + " bytes\nc.mov\t1 picture\tc.raw\t" +
                           sound + " bytes\n");
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"a.mov", "a.jpg", "a.raw", "bad.mov",
                                                       "c.mov", "c.jpg", "c.raw"}));
}

// A card that a Mac and a Windows PC have touched: their files are passed
// over, neither counted nor refused; only the camera's movies are taken, the
// two of one name kept apart below -o, whether the card is taken with -r or
// its folders are named one by one as a glob names them.
TEST_F(KorvexCli, ACardAsComputersLeaveIt) {
    const TestMovie one = SmallMovie(1);
    const TestMovie two = SmallMovie(2);
    WriteMovie("card/DCIM/100OLYMP/P1010001.MOV", one);
    WriteMovie("card/DCIM/101OLYMP/P1010001.MOV", two);
    WriteFile(m_folder / "card/DCIM/100OLYMP/._P1010001.MOV", {0x00, 0x05, 0x16, 0x07, 0, 2});
    WriteFile(m_folder / "card/DCIM/101OLYMP/._P1010001.MOV", {0x00, 0x05, 0x16, 0x07, 0, 2});
    for (const char* junk :
         {"card/.Trashes/501/P1010009.MOV", "card/.Spotlight-V100/a.mov", "card/.fseventsd/b.mov",
          "card/$RECYCLE.BIN/S-1-5-21/$IABC123.MOV", "card/$RECYCLE.BIN/S-1-5-21/$RABC123.MOV",
          "card/System Volume Information/c.mov", "card/MISC/._d.mov"}) {
        std::filesystem::create_directories(std::filesystem::path(m_folder / junk).parent_path());
        WriteFile(m_folder / junk, {'j', 'u', 'n', 'k'});
    }

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string lines; // standard output
        const char* folder100;
        const char* folder101;
    } cases[] = {
        {"the card, recursive",
         {"-r", "-q", "-o", "out", "card"},
         "card/DCIM/100OLYMP/P1010001.MOV\t1 picture\tP1010001.raw\t" +
             std::to_string(one.Sound().size()) +
             " bytes\ncard/DCIM/101OLYMP/P1010001.MOV\t2 pictures\tP1010001.raw\t" +
             std::to_string(two.Sound().size()) + " bytes\n",
         "out/DCIM/100OLYMP",
         "out/DCIM/101OLYMP"},
        {"its folders named one by one",
         {"-q", "-o", "glob", "card/DCIM/100OLYMP", "card/DCIM/101OLYMP"},
         "card/DCIM/100OLYMP/P1010001.MOV\t1 picture\tP1010001.raw\t" +
             std::to_string(one.Sound().size()) +
             " bytes\ncard/DCIM/101OLYMP/P1010001.MOV\t2 pictures\tP1010001.raw\t" +
             std::to_string(two.Sound().size()) + " bytes\n",
         "glob/100OLYMP",
         "glob/101OLYMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult run = Cli(c.arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, c.lines);
        EXPECT_EQ(FilesIn(m_folder / c.folder100),
                  (std::set<std::string>{"P1010001.jpg", "P1010001.raw"}));
        EXPECT_EQ(FilesIn(m_folder / c.folder101),
                  (std::set<std::string>{"P1010001.jpg", "P1010001_1.jpg", "P1010001.raw"}));
        ExpectPictures(m_folder / c.folder100, "P1010001", one);
        ExpectPictures(m_folder / c.folder101, "P1010001", two);
    }
}

// A file named on the command line is judged as it is, and its refusal says
// why.
TEST_F(KorvexCli, ARefusalSaysWhy) {
    WriteMovie("clip.mov", SmallMovie(1));
    Bytes damaged = SmallMovie(2).File;
    std::fill(damaged.begin(), damaged.begin() + 64, 0); // the camera's header zeroed
    const Bytes otherKind = {0, 0, 0, 16, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 0, 0};
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"empty.mov", {}, "The file is empty."},
        {"._clip.mov",
         {0x00, 0x05, 0x16, 0x07, 0, 2, 0, 0},
         "It is a macOS resource file that lies beside a movie, not a movie."},
        {"text.mov", {'h', 'e', 'l', 'l', 'o'}, "It is not a QuickTime movie."},
        {"phone.mov", otherKind, "It is a QuickTime movie of another camera or program."},
        {"cut.mov", damaged,
         "It holds JPEG frames, but its header is damaged; --repair may mend it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_folder / c.name, c.bytes);
        const ProgramResult run = Cli({c.name});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err,
                  std::string(c.name) + ": It is not file of OLYMPUS FE-150! " + c.reason + "\n");
    }
    const ProgramResult device = Cli({"-q", "/dev/zero"});
    EXPECT_EQ(device.ExitCode, 1);
    EXPECT_EQ(device.Err, "/dev/zero is not a regular file.\n");
}

TEST_F(KorvexCli, UsageErrorsExitWithTwoAndTouchNothing) {
    WriteMovie("clip.mov", SmallMovie(1));
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{}, "korvex-cli: no movie given"},
        {{"-x", "clip.mov"}, "korvex-cli: unknown option -x"},
        {{"clip.mov", "-o"}, "korvex-cli: --output: 1 required DIR missing"},
        {{"--pictures=1", "clip.mov"}, "korvex-cli: --pictures: takes no value"},
        {{"-o", "clip.mov", "clip.mov"}, "korvex-cli: not a folder: clip.mov"},
        {{"--repair", "--like", "gone.mov", "clip.mov"}, "korvex-cli: no such movie: gone.mov"},
        {{"--rate", "0", "clip.mov"}, "korvex-cli: --rate: Value 0 not in range 1 to 1000000"},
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

// -o's folder is made when missing, its parents too, as -r makes the folders
// below it.
TEST_F(KorvexCli, MakesTheOutputFolderWithItsParents) {
    WriteMovie("clip.mov", SmallMovie(1));
    const ProgramResult run = Cli({"-o", "new/out", "clip.mov"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(FilesIn(m_folder / "new/out"), (std::set<std::string>{"clip.jpg", "clip.raw"}));
}

TEST_F(KorvexCli, HelpAndVersion) {
    const ProgramResult help = Cli({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind(kUsageFirstLine, 0), 0u);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
    EXPECT_EQ(help.Err, "");

    const ProgramResult version = Cli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "korvex-cli " KORVEX_VERSION_TEXT "\n");
}

TEST_F(KorvexCli, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    WriteMovie("clip.mov", SmallMovie(3));

    const ProgramResult shown = Cli({"clip.mov"}, true);
    EXPECT_EQ(shown.ExitCode, 0);
    // One redraw per pass with the frames found so far (three frames and the
    // last pass that finds none), then the movie done.
    EXPECT_NE(shown.Err.find("\rclip.mov  0%  0 frames"), std::string::npos) << shown.Err;
    EXPECT_NE(shown.Err.find("%  3 frames"), std::string::npos) << shown.Err;
    EXPECT_NE(shown.Err.find("\rclip.mov  100%  3 frames"), std::string::npos) << shown.Err;
    EXPECT_EQ(shown.Err.find("4 frames"), std::string::npos) << shown.Err;
    EXPECT_EQ(shown.Err.find('['), std::string::npos) << shown.Err; // a batch of one
    // Erased before the summary, so that it never stays on screen.
    EXPECT_TRUE(std::regex_search(shown.Err, std::regex("\r +\r$"))) << shown.Err;

    const ProgramResult quiet = Cli({"-q", "clip.mov"}, true);
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");
}

// Each result line stands whole on the terminal whatever standard output
// is: the progress line is erased before it, and where a reader (tee) copies
// it onto the terminal later, is not drawn again before the copy is there.
// Without a terminal on standard error, nothing but text goes there.
TEST_F(KorvexCli, ResultLinesStandWholeOnTheTerminalWhereverStandardOutputGoes) {
    const std::vector<std::string> movies = {"a.mov", "b.mov", "c.mov"};
    // b.mov's progress line shows long enough for a reader to copy a.mov's
    // result behind it.
    for (const std::string& movie : movies) {
        WriteMovie(movie, SmallMovie(movie == "b.mov" ? 3000 : 3));
    }
    const auto run = [&](const std::string& output, ProgramOptions::Terminal stdoutOnTerminal) {
        std::vector<std::string> arguments = {"-o", output};
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        ProgramOptions options{m_folder.Path().string(), true};
        options.StdoutOnTerminal = stdoutOnTerminal;
        return RunProgram(kCli, arguments, options);
    };

    const ProgramResult plain = Cli({"-o", "plain", "a.mov", "b.mov", "c.mov"});
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_EQ(plain.Err, "");
    std::vector<std::string> results;
    for (std::size_t at = 0, end; (end = plain.Out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        results.push_back(plain.Out.substr(at, end - at));
    }
    ASSERT_EQ(results.size(), movies.size()) << plain.Out;

    const struct {
        const char* name;
        ProgramOptions::Terminal stdoutOnTerminal;
        std::string out;
    } cases[] = {
        {"standard output on the same terminal", ProgramOptions::Terminal::Same, ""},
        {"standard output a pipe that tee copies onto the terminal",
         ProgramOptions::Terminal::ThroughTee, plain.Out},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const ProgramResult shown = run("out" + std::to_string(i), c.stdoutOnTerminal);
        EXPECT_EQ(shown.ExitCode, 0);
        EXPECT_EQ(shown.Out, c.out);
        EXPECT_NE(shown.Err.find("\r[1/3] a.mov  0%"), std::string::npos) << shown.Err;
        EXPECT_EQ(ScreenLines(shown.Err), results) << testing::PrintToString(shown.Err);
    }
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
    const std::string folder = m_folder.Path().string();
    EXPECT_EQ(run.Err, base + ".mov: 2 pictures could not be created in " + folder + ". " + folder +
                           "/" + base + "_1.jpg contains an invalid path.\n");
}

TEST_F(KorvexCli, AFolderStandsForItsMoviesAndTheBatchIsCounted) {
    const TestMovie one = SmallMovie(1);
    const TestMovie two = SmallMovie(2);
    WriteMovie("card/b.mov", one);
    WriteMovie("card/A.MOV", two);
    WriteFile(m_folder / "card/notes.txt", Bytes{'n', 'o'});
    std::filesystem::create_directories(m_folder / "card/sub.mov");
    WriteMovie("card/sub.mov/inner.mov", one);
    std::filesystem::create_directories(m_folder / "empty");
    WriteMovie("c.mov", one);

    const ProgramResult run = Cli({"-p", "card", "empty", "c.mov"}, true);

    EXPECT_EQ(run.ExitCode, 1); // for the empty folder
    EXPECT_EQ(run.Out, "A.MOV\t2 pictures\tno sound asked\n"
                       "b.mov\t1 picture\tno sound asked\n"
                       "c.mov\t1 picture\tno sound asked\n");
    // The folder's problem comes first; every movie then knows its place.
    EXPECT_LT(run.Err.find("empty: no .mov file in this folder"), run.Err.find("[1/3]")) << run.Err;
    for (const char* shown :
         {"\r[1/3] A.MOV  0%", "\r[2/3] b.mov  100%  1 frame", "\r[3/3] c.mov"}) {
        EXPECT_NE(run.Err.find(shown), std::string::npos) << shown << "\n" << run.Err;
    }
    EXPECT_EQ(FilesIn(m_folder / "card"),
              (std::set<std::string>{"A.MOV", "A.jpg", "A_1.jpg", "b.mov", "b.jpg", "notes.txt",
                                     "sub.mov"}));
    EXPECT_EQ(FilesIn(m_folder / "card/sub.mov"), std::set<std::string>{"inner.mov"});
    ExpectPictures(m_folder / "card", "A", two);
}

TEST_F(KorvexCli, WarnsWhenTheFramesFoundDifferFromThoseTheMovieListsWithTheLikelyCause) {
    TestMovieOptions options;
    options.FrameStartInSound = true; // the walk finds one frame more
    const TestMovie extra = BuildTestMovie(options);
    // The second frame's start marker damaged: the walk finds one frame less.
    TestMovie damaged = SmallMovie();
    const auto second = std::search(damaged.File.begin(), damaged.File.end(),
                                    damaged.Frames[1].begin(), damaged.Frames[1].end());
    ASSERT_NE(second, damaged.File.end());
    *(second + 1) = 0x00; // FF D8 becomes FF 00
    const struct {
        const char* name;
        const TestMovie& movie;
        std::string out;
        std::string warning;
    } cases[] = {
        {"more frames", extra, "clip.mov\t4 pictures\tno sound asked\n",
         "4 frames found, but the movie's description lists 3: sound bytes may have looked like "
         "a frame's start."},
        {"fewer frames", damaged, "clip.mov\t2 pictures\tno sound asked\n",
         "2 frames found, but the movie's description lists 3: a frame's start marker may be "
         "damaged or missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        WriteFile(folder / "clip.mov", c.movie.File);

        const ProgramResult run = RunProgram(kCli, {"-p", "clip.mov"}, {folder.Path().string()});

        EXPECT_EQ(run.ExitCode, 0); // a warning only
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Err, "clip.mov: warning: " + c.warning + "\n");
    }
}

TEST_F(KorvexCli, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const TestMovie movie = SmallMovie();
    WriteMovie("clip.mov", movie);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string what;
    } cases[] = {
        {"the summary", {"-p", "clip.mov"}, "the summary"},
        {"the version", {"--version"}, "the version"},
        {"the help", {"--help"}, "the help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options{m_folder.Path().string()};
        options.StdoutPath = "/dev/full";
        const ProgramResult full = RunProgram(kCli, c.arguments, options);
        EXPECT_EQ(full.ExitCode, 1);
        EXPECT_EQ(full.Err,
                  "korvex-cli: cannot write " + c.what + ": " + std::strerror(ENOSPC) + "\n");
    }
    // The pictures were made all the same; the summary alone was lost.
    ExpectPictures(m_folder.Path().string(), "clip", movie);

    // A reader that went away ends the program by the signal, as it ends
    // other command-line tools.
    ProgramOptions options{m_folder.Path().string()};
    options.StdoutClosedPipe = true;
    const ProgramResult closed = RunProgram(kCli, {"-p", "clip.mov"}, options);
    EXPECT_EQ(closed.Signal, SIGPIPE);
    EXPECT_EQ(closed.Err, "");
}

TEST_F(KorvexCli, WarnsOfAMovieCutShortAndTakesItApartAsFarAsItGoes) {
    const struct {
        const char* name;
        bool movieAtomFirst;
        std::string frameWarning; // only where the description is still there
    } cases[] = {
        {"movie atom behind the media data, cut off with it", false, ""},
        {"movie atom first", true,
         ": warning: 1 frame found, but the movie's description lists 3: the rest was cut off.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovieOptions options;
        options.MovieAtomFirst = c.movieAtomFirst;
        const TestMovie movie = BuildTestMovie(options);
        const std::size_t payloadStart = movie.V + 110u;
        const std::size_t payload = movie.Frames[0].size() + movie.SoundChunks[0].size() +
                                    movie.Frames[1].size() + movie.SoundChunks[1].size() +
                                    movie.Frames[2].size() + movie.SoundChunks[2].size();
        // Cut inside the second frame.
        const std::size_t held = movie.Frames[0].size() + movie.SoundChunks[0].size() + 10;
        const TempFolder folder;
        WriteFile(folder / "clip.mov",
                  Bytes(movie.File.begin(),
                        movie.File.begin() + static_cast<std::ptrdiff_t>(payloadStart + held)));

        const ProgramResult run =
            RunProgram(kCli, {"-p", folder / "clip.mov"}, {folder.Path().string()});

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "clip.mov\t1 picture\tno sound asked\n");
        EXPECT_EQ(run.Err,
                  folder / "clip.mov" + ": warning: the movie is cut short: its media " +
                      "data claims " + std::to_string(payload) + " bytes, the file " + "holds " +
                      std::to_string(held) + "; it was taken apart as far as it goes.\n" +
                      (c.frameWarning.empty() ? "" : folder / "clip.mov" + c.frameWarning));
        EXPECT_EQ(ReadFile(folder / "clip.jpg"), movie.Frames[0]);
    }
}

TEST_F(KorvexCli, WritesTheSoundAsAWavFileAtTheRateOfTheMoviesDescription) {
    // 3 frames at 10 a second: 3307 samples, so a pad byte follows.
    TestMovieOptions oddSamples;
    oddSamples.Frames = 3;
    oddSamples.FramesPerSecond = 10;
    oddSamples.SoundRate = 11025;
    oddSamples.MovieAtomFirst = true;
    const struct {
        const char* name;
        TestMovieOptions options;
        std::vector<std::string> arguments;
        std::uint32_t rate;
    } cases[] = {
        {"the camera's 8000 Hz", {}, {"-w"}, 8000},
        {"the movie atom first, 11025 Hz, an odd number of samples", oddSamples, {"--wav"}, 11025},
        {"--rate over the description's, without -w", {}, {"--rate", "22050"}, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestMovie movie = BuildTestMovie(c.options);
        const TempFolder folder;
        WriteFile(folder / "clip.mov", movie.File);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("clip.mov");

        const ProgramResult run = RunProgram(kCli, arguments, {folder.Path().string()});

        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const Bytes sound = movie.Sound();
        EXPECT_EQ(run.Out, "clip.mov\t" + std::to_string(movie.Frames.size()) +
                               " pictures\tclip.wav\t" + std::to_string(sound.size()) + " bytes\n");
        EXPECT_EQ(ReadFile(folder / "clip.wav"), WavFile(c.rate, sound));
        ExpectPictures(folder.Path().string(), "clip", movie);
        EXPECT_EQ(folder.Names().size(), movie.Frames.size() + 2); // no .raw beside

        // The next run takes the next free name.
        ASSERT_EQ(RunProgram(kCli, arguments, {folder.Path().string()}).ExitCode, 0);
        EXPECT_EQ(ReadFile(folder / "clip_1.wav"), ReadFile(folder / "clip.wav"));
    }
}

TEST_F(KorvexCli, WithoutARateTheSoundIsWrittenRawAndTheRunFailsUnlessRateIsGiven) {
    const TestMovie movie = SmallMovie();
    const Bytes sound = movie.Sound();
    const std::string moov = "moov";
    const auto moovType =
        std::find_end(movie.File.begin(), movie.File.end(), moov.begin(), moov.end());
    const struct {
        const char* name;
        Bytes file;
        std::string reason;
    } cases[] = {
        {"description cut off", Bytes(movie.File.begin(), moovType - 4), // its size first
         "the movie has no readable sound description"},
        {"two channels", WithSoundDescription(movie.File, 20, {0, 2}),
         "the movie's sound has 2 channels, not 1"},
        {"signed samples", WithSoundDescription(movie.File, 0, {'t', 'w', 'o', 's'}),
         "the movie's sound is of format 'twos', not 8-bit unsigned 'raw '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        WriteFile(folder / "clip.mov", c.file);

        const ProgramResult raw = RunProgram(kCli, {"-sw", "clip.mov"}, {folder.Path().string()});

        EXPECT_EQ(raw.ExitCode, 1);
        EXPECT_EQ(raw.Out,
                  "clip.mov\t0 pictures\tclip.raw\t" + std::to_string(sound.size()) + " bytes\n");
        EXPECT_EQ(raw.Err, "clip.mov: the sound was written raw, not as a WAV file: " + c.reason +
                               "; give --rate HZ to write a WAV file.\n");
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"clip.mov", "clip.raw"}));
        EXPECT_EQ(ReadFile(folder / "clip.raw"), sound);

        const ProgramResult wav =
            RunProgram(kCli, {"-sw", "--rate", "8000", "clip.mov"}, {folder.Path().string()});

        EXPECT_EQ(wav.ExitCode, 0) << wav.Err;
        EXPECT_EQ(wav.Err, "");
        EXPECT_EQ(ReadFile(folder / "clip.wav"), WavFile(8000, sound));
    }
}

// The number of entries in folder.
std::size_t EntriesIn(const std::string& folder) {
    const std::filesystem::directory_iterator entries(folder);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// Whether the WAV file's header counts any sample yet: it is written with
// its sizes only when the job ends.
bool WavHeaderWritten(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return bytes.size() >= 44 && (bytes[40] | bytes[41] | bytes[42] | bytes[43]) != 0;
}

TEST_F(KorvexCli, AnInterruptStopsCleanlyKeepingWholeOutputs) {
    // Long enough that the run cannot end before the signal; the terminal
    // is read only once the job has stopped.
    TestMovieOptions options;
    options.Frames = 3000;
    const TestMovie movie = BuildTestMovie(options);
    const TestMovie next = SmallMovie(1);
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> options;
        std::string soundFile;
        bool terminalFull; // the signal comes while a write to it waits (held)
    } cases[] = {
        {"SIGINT", SIGINT, {"-w"}, "clip.wav", false},
        {"SIGTERM", SIGTERM, {}, "clip.raw", false},
        {"SIGINT while the terminal is full", SIGINT, {"-w"}, "clip.wav", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        WriteFile(folder / "clip.mov", movie.File);
        WriteFile(folder / "next.mov", next.File);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"clip.mov", "next.mov"});
        using Clock = std::chrono::steady_clock;
        const auto pause = std::chrono::milliseconds(1);

        StartedProgram started(kCli, arguments, {folder.Path().string(), true});
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        if (c.terminalFull) {
            // Held before the program's first redraw, which a movie's first
            // pass always makes: the job waits there, however fast it runs
            // between redraws. Blocked once the folder stops growing.
            started.HoldTerminal(true);
            std::size_t seen = 0;
            for (int still = 0; still < 100 && Clock::now() < deadline; ++still) {
                const std::size_t now = EntriesIn(folder.Path().string());
                still = now == seen ? still : 0;
                seen = now;
                std::this_thread::sleep_for(pause * 2);
            }
        } else {
            while (!std::filesystem::exists(folder / "clip.jpg") && Clock::now() < deadline) {
                std::this_thread::sleep_for(pause);
            }
            ASSERT_TRUE(std::filesystem::exists(folder / "clip.jpg"))
                << "no picture within a minute";
        }
        ASSERT_EQ(::kill(started.Pid(), c.signal), 0);
        if (c.soundFile == "clip.wav") {
            // The job ends without waiting for the terminal to be read.
            const auto stopped = Clock::now() + std::chrono::seconds(20);
            while (!WavHeaderWritten(folder / "clip.wav") && Clock::now() < stopped) {
                std::this_thread::sleep_for(pause);
            }
            EXPECT_TRUE(WavHeaderWritten(folder / "clip.wav")) << "the job did not stop";
        }
        if (c.terminalFull) {
            started.HoldTerminal(false);
        }
        const ProgramResult run = started.Wait();

        EXPECT_EQ(run.ExitCode, 130) << run.Err;
        // The pictures made are whole frames in order, and no more: the one
        // in hand was removed, next.mov was not started.
        std::set<std::string> expected{"clip.mov", "next.mov", c.soundFile};
        std::size_t pictures = 0;
        while (std::filesystem::exists(folder / PictureName("clip", pictures))) {
            expected.insert(PictureName("clip", pictures));
            ++pictures;
        }
        ASSERT_LT(pictures, movie.Frames.size());
        EXPECT_EQ(folder.Names(), expected);
        for (std::size_t i = 0; i < pictures; ++i) {
            EXPECT_EQ(ReadFile(folder / PictureName("clip", i)), movie.Frames[i]) << i;
        }
        // The sound of the frames written, in a WAV file whose sizes count it.
        Bytes sound;
        for (std::size_t i = 0; i < pictures; ++i) {
            sound.insert(sound.end(), movie.SoundChunks[i].begin(), movie.SoundChunks[i].end());
        }
        EXPECT_EQ(ReadFile(folder / c.soundFile),
                  c.soundFile == "clip.wav" ? WavFile(8000, sound) : sound);
        EXPECT_EQ(run.Out, "clip.mov\t" + std::to_string(pictures) +
                               (pictures == 1 ? " picture\t" : " pictures\t") + c.soundFile + "\t" +
                               std::to_string(sound.size()) + " bytes\tinterrupted\n");
        // The progress line never showed the movie done, and was erased.
        EXPECT_EQ(run.Err.find("100%"), std::string::npos);
        EXPECT_TRUE(std::regex_search(run.Err, std::regex("\r +\r$"))) << run.Err.substr(0, 200);
    }
}

} // namespace

namespace {

const std::string kFfprobe = FFPROBE_PATH;

// The movie's bytes up to the end of its media data, with everything behind
// it (its index) zeroed: what ffmpeg refuses as "moov atom not found".
Bytes WithoutIndex(const TestMovie& movie) {
    Bytes file = movie.File;
    const std::size_t mediaEnd = movie.V + 110u + movie.Payload().size();
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(mediaEnd), file.end(), 0);
    return file;
}

TestMovie MovieAt(int framesPerSecond, int soundRate, int width = 64, int height = 48,
                  bool movieAtomFirst = false) {
    TestMovieOptions options;
    options.Frames = 4;
    options.FramesPerSecond = framesPerSecond;
    options.SoundRate = soundRate;
    options.Picture.Width = width;
    options.Picture.Height = height;
    options.MovieAtomFirst = movieAtomFirst;
    return BuildTestMovie(options);
}

// What ffprobe says of a repaired movie's rates: "15/1 8000".
std::string RatesOf(const std::string& path) {
    const auto field = [&](const std::string& stream, const std::string& entry) {
        const ProgramResult probe = RunProgram(
            kFfprobe, {"-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entry,
                       "-of", "default=noprint_wrappers=1:nokey=1", path});
        return probe.Out.substr(0, probe.Out.find('\n'));
    };
    return field("v:0", "r_frame_rate") + " " + field("a:0", "sample_rate");
}

std::map<std::string, Bytes> Contents(const std::string& folder) {
    std::map<std::string, Bytes> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            contents[entry.path().string()] = ReadFile(entry.path().string());
        }
    }
    return contents;
}

} // namespace

// Where --repair takes the rates from, first that serves: the movie's own
// description, --like, the nearest healthy movie of the same frame size
// beside it; --fps and --rate over them. Whatever the source, the broken
// movie and every other file stay as they were.
TEST_F(KorvexCli, RepairTakesItsRatesFromTheFirstSourceThatServes) {
    const Bytes broken = WithoutIndex(MovieAt(10, 11025));
    const Bytes healthy = MovieAt(10, 11025).File;
    const Bytes otherSize = MovieAt(30, 22050, 80, 60).File;
    const Bytes sameSizeOtherRates = MovieAt(15, 8000).File;
    // Index in front, cut inside its last frame: the description survives.
    const TestMovie front = MovieAt(12, 16000, 64, 48, true);
    const Bytes ownDescription(front.File.begin(),
                               front.File.end() -
                                   static_cast<std::ptrdiff_t>(front.Frames.back().size() / 2 +
                                                               front.SoundChunks.back().size()));
    const struct {
        const char* name;
        std::map<std::string, Bytes> files;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
        std::string rates; // as ffprobe gives them; empty: nothing written
    } cases[] = {
        {"its own description",
         {{"b.mov", ownDescription}, {"c.mov", healthy}},
         {"b.mov"},
         0,
         "b.mov\tb_repaired.mov\t3 frames\t12 fps\t16000 Hz\n",
         "",
         "12/1 16000"},
        {"--like",
         {{"b.mov", broken}, {"c.mov", sameSizeOtherRates}, {"ref/good.mov", healthy}},
         {"--like", "ref/good.mov", "b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t10 fps\t11025 Hz\n",
         "b.mov: the rates are taken from --like ref/good.mov.\n",
         "10/1 11025"},
        {"the nearest neighbour of the same frame size",
         {{"a.mov", otherSize},
          {"b.mov", broken},
          {"c.mov", healthy},
          {"d.mov", sameSizeOtherRates}},
         {"b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t10 fps\t11025 Hz\n",
         "b.mov: the rates are taken from c.mov beside it.\n",
         "10/1 11025"},
        {"the neighbour in front before the one behind",
         {{"a.mov", sameSizeOtherRates}, {"b.mov", broken}, {"c.mov", healthy}},
         {"b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t15 fps\t8000 Hz\n",
         "b.mov: the rates are taken from a.mov beside it.\n",
         "15/1 8000"},
        {"a --like that serves not, then a neighbour",
         {{"b.mov", broken}, {"c.mov", healthy}, {"notes.txt", {'n'}}},
         {"--like", "notes.txt", "b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t10 fps\t11025 Hz\n",
         "b.mov: --like notes.txt gives no rates: it cannot be opened or is no camera movie.\n"
         "b.mov: the rates are taken from c.mov beside it.\n",
         "10/1 11025"},
        {"--fps over the neighbour's",
         {{"b.mov", broken}, {"c.mov", healthy}},
         {"--fps", "25", "b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t25 fps\t11025 Hz\n",
         "b.mov: the sound rate is taken from c.mov beside it.\n",
         "25/1 11025"},
        {"--fps and --rate alone",
         {{"b.mov", broken}},
         {"--fps", "25", "--rate", "22050", "b.mov"},
         0,
         "b.mov\tb_repaired.mov\t4 frames\t25 fps\t22050 Hz\n",
         "",
         "25/1 22050"},
        {"none: a different frame size or a repaired movie serves not",
         {{"a.mov", otherSize}, {"b.mov", broken}, {"b_repaired_1.mov", healthy}},
         {"b.mov"},
         1,
         "",
         "b.mov: no rates for the repair: its own description is lost or damaged, and no "
         "healthy movie of the same frame size lies beside it; give --like GOOD.mov (a movie of "
         "the same camera and mode) or --fps N and --rate HZ.\n",
         ""},
        {"a --like of another frame size is refused, though a neighbour would serve",
         {{"b.mov", broken}, {"c.mov", healthy}, {"ref/other.mov", otherSize}},
         {"--like", "ref/other.mov", "b.mov"},
         1,
         "",
         "b.mov: the frames of --like ref/other.mov are 80 \xC3\x97 60, this movie's 64 \xC3\x97 "
         "48: its rates are not this movie's; nothing was written.\n",
         ""},
        {"none: --rate alone",
         {{"b.mov", broken}},
         {"--rate", "8000", "b.mov"},
         1,
         "",
         "b.mov: no frame rate for the repair: neither its own description nor a healthy movie "
         "of the same frame size beside it gives one; give --fps N or --like GOOD.mov.\n",
         ""},
        {"a disk check's file takes its nearest neighbour by name",
         {{"FILE0001.CHK", broken},
          {"A.MOV", otherSize},
          {"G.MOV", healthy},
          {"Z.MOV", sameSizeOtherRates}},
         {"FILE0001.CHK"},
         0,
         "FILE0001.CHK\tFILE0001_repaired.mov\t4 frames\t10 fps\t11025 Hz\n",
         "FILE0001.CHK: the rates are taken from G.MOV beside it.\n",
         "10/1 11025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories((folder.Path() / name).parent_path());
            WriteFile(folder / name, bytes);
        }
        const auto before = Contents(folder.Path().string());
        std::vector<std::string> arguments = {"--repair"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const ProgramResult run = RunProgram(kCli, arguments, {folder.Path().string(), false});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Err, c.err);
        auto after = Contents(folder.Path().string());
        const std::string base = c.arguments.back().substr(0, c.arguments.back().find('.'));
        const std::string repaired = folder / (base + "_repaired.mov");
        EXPECT_EQ(after.count(repaired), c.rates.empty() ? 0u : 1u);
        if (!c.rates.empty()) {
            EXPECT_EQ(RatesOf(repaired), c.rates);
        }
        after.erase(repaired);
        EXPECT_TRUE(after == before) << "a file beside it changed";
    }
}

TEST_F(KorvexCli, RepairNeverOverwritesAndGoesWhereAsked) {
    WriteFile(m_folder / "clip.mov", WithoutIndex(MovieAt(15, 8000)));
    std::filesystem::create_directory(m_folder.Path() / "out");
    const std::vector<std::string> rates = {"--repair", "--fps", "15", "--rate", "8000"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), rates.begin(), rates.end());
        return more;
    };

    const ProgramResult first = Cli(with({"clip.mov"}));
    const ProgramResult second = Cli(with({"clip.mov"}));
    const ProgramResult elsewhere = Cli(with({"-o", "out", "clip.mov"}));

    EXPECT_EQ(first.Out, "clip.mov\tclip_repaired.mov\t4 frames\t15 fps\t8000 Hz\n");
    EXPECT_EQ(second.Out, "clip.mov\tclip_repaired_1.mov\t4 frames\t15 fps\t8000 Hz\n");
    EXPECT_EQ(elsewhere.Out, "clip.mov\tclip_repaired.mov\t4 frames\t15 fps\t8000 Hz\n");
    EXPECT_EQ(ReadFile(m_folder / "clip_repaired.mov"), ReadFile(m_folder / "clip_repaired_1.mov"));
    EXPECT_EQ(ReadFile(m_folder / "clip_repaired.mov"),
              ReadFile(m_folder / "out/clip_repaired.mov"));

    // A movie with no frame, or none of the camera's, gives nothing.
    WriteFile(m_folder / "empty.mov", Bytes(MovieBuilder{}.Build()));
    WriteFile(m_folder / "text.mov", Bytes{'n', 'o'});
    const ProgramResult refused = Cli(with({"empty.mov", "text.mov"}));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "empty.mov: no whole frame found; there is nothing to repair.\n"
                           "text.mov: It is not file of OLYMPUS FE-150! It is not a QuickTime "
                           "movie.\n");
    EXPECT_EQ(FilesIn(m_folder.Path().string()),
              (std::set<std::string>{"clip.mov", "clip_repaired.mov", "clip_repaired_1.mov",
                                     "empty.mov", "out", "text.mov"}));
}

// A recording cut off before the camera wrote its media data's size: the
// size reads 0, which runs to the end of the file.
TEST_F(KorvexCli, TakesApartAndRepairsAMediaDataAtomOfSizeZero) {
    const TestMovie movie = MovieAt(15, 8000);
    const std::size_t mediaHeader = movie.V + 102u;
    Bytes file(movie.File.begin(),
               movie.File.begin() +
                   static_cast<std::ptrdiff_t>(mediaHeader + 8 + movie.Payload().size()));
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(mediaHeader), 4, 0);
    WriteFile(m_folder / "cut.mov", file);

    const ProgramResult run = Cli({"cut.mov"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, ""); // nothing claimed is missing
    ExpectPictures(m_folder.Path().string(), "cut", movie);
    EXPECT_EQ(ReadFile(m_folder / "cut.raw"), movie.Sound());

    const ProgramResult repair = Cli({"--repair", "--fps", "15", "--rate", "8000", "cut.mov"});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
    EXPECT_EQ(RatesOf(m_folder / "cut_repaired.mov"), "15/1 8000");
}

// A card after a disk check, repaired whole with -r: a movie that plays is
// left as it is, a damaged one and a cut one saved by the check are repaired
// (the latter with the rates of a whole movie the check saved beside it); a
// second run never repairs a repaired movie.
TEST_F(KorvexCli, RepairTakesACardAfterADiskCheckAndLeavesWhatPlays) {
    const TestMovie healthy = MovieAt(10, 11025);
    const TestMovie other = MovieAt(12, 16000);
    std::filesystem::create_directories(m_folder.Path() / "card/DCIM/100OLYMP");
    std::filesystem::create_directories(m_folder.Path() / "card/FOUND.000");
    WriteFile(m_folder / "card/DCIM/100OLYMP/P1010001.MOV", healthy.File);
    WriteFile(m_folder / "card/DCIM/100OLYMP/P1010002.MOV", WithoutIndex(healthy));
    WriteFile(m_folder / "card/FOUND.000/FILE0000.CHK", WithoutIndex(other));
    WriteFile(m_folder / "card/FOUND.000/FILE0001.CHK", other.File);

    const ProgramResult first = Cli({"--repair", "-r", "card"});
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Out, "P1010001.MOV\tnothing to repair\tits index reads whole\n"
                         "P1010002.MOV\tP1010002_repaired.mov\t4 frames\t10 fps\t11025 Hz\n"
                         "FILE0000.CHK\tFILE0000_repaired.mov\t4 frames\t12 fps\t16000 Hz\n"
                         "FILE0001.CHK\tnothing to repair\tits index reads whole\n");
    EXPECT_EQ(first.Err, "card/DCIM/100OLYMP/P1010002.MOV: the rates are taken from "
                         "P1010001.MOV beside it.\n"
                         "card/FOUND.000/FILE0000.CHK: the rates are taken from FILE0001.CHK "
                         "beside it.\n");
    EXPECT_EQ(RatesOf(m_folder / "card/FOUND.000/FILE0000_repaired.mov"), "12/1 16000");

    const ProgramResult second = Cli({"--repair", "-r", "card"});
    EXPECT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_NE(second.Out.find("P1010002_repaired.mov\tnothing to repair\ta repaired movie\n"),
              std::string::npos)
        << second.Out;
    EXPECT_NE(second.Out.find("FILE0000_repaired.mov\tnothing to repair\ta repaired movie\n"),
              std::string::npos)
        << second.Out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder / "card")) {
        EXPECT_EQ(entry.path().filename().string().find("_repaired_repaired"), std::string::npos);
    }
}

// Ctrl-C is seen inside the search for whole frames, however long it takes:
// bytes crafted as one long chain of segments with a start marker in each.
// The signal comes once the program has read a sixth of them.
TEST_F(KorvexCli, AnInterruptIsSeenInsideTheSearchForWholeFrames) {
    MovieBuilder crafted;
    const std::size_t size = std::size_t{48} << 20;
    const Bytes pattern = {0xFF, 0xE0, 0x00, 0x05, 0xFF, 0xD8, 0xFF};
    crafted.payload.reserve(size + pattern.size());
    while (crafted.payload.size() < size) {
        crafted.payload.insert(crafted.payload.end(), pattern.begin(), pattern.end());
    }
    WriteFile(m_folder / "crafted.mov", crafted.Build());
    crafted.payload = {};

    StartedProgram started(kCli, {"-q", "--repair", "--fps", "15", "--rate", "8000", "crafted.mov"},
                           {m_folder.Path().string()});
    // What the program has read so far, by the system's count.
    const auto read = [&]() -> std::uint64_t {
        std::ifstream io("/proc/" + std::to_string(started.Pid()) + "/io");
        std::string key;
        std::uint64_t value = 0;
        while (io >> key >> value) {
            if (key == "rchar:") {
                return value;
            }
        }
        return 0;
    };
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (read() < size / 6 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(::kill(started.Pid(), SIGINT), 0);
    const ProgramResult run = started.Wait();
    EXPECT_EQ(run.ExitCode, 130) << run.Err;
    EXPECT_EQ(run.Err, "crafted.mov: interrupted; no repaired movie was written.\n");
    EXPECT_EQ(FilesIn(m_folder.Path().string()), std::set<std::string>{"crafted.mov"});
}

// A layout whose V leads into the frames: the extraction takes apart what it
// finds there, as the camera's layout says, and says what is wrong and from
// which byte on frames were found, not that the rest was cut off.
TEST_F(KorvexCli, WarnsOfADamagedLayoutAndWhereFramesWereFound) {
    TestMovieOptions options;
    options.Frames = 8;
    const TestMovie movie = BuildTestMovie(options);
    Bytes file = movie.File;
    file[94] ^= 0x10; // V + 4096: byte 4353, inside the frames
    WriteFile(m_folder / "v.mov", file);
    std::size_t first = movie.V + 110u; // the first frame that starts behind byte 4361
    std::size_t found = 0;
    for (std::size_t i = 0; i < movie.Frames.size() && first <= 4361; ++i) {
        first += movie.Frames[i].size() + movie.SoundChunks[i].size();
        found = i + 1;
    }
    ASSERT_LT(found, movie.Frames.size());

    const ProgramResult run = Cli({"-p", "v.mov"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err.find("v.mov: warning: the camera's layout is damaged: it leads to byte 4353, "
                           "where no media data atom stands"),
              0u)
        << run.Err;
    EXPECT_NE(run.Err.find("; frames were found from byte " + std::to_string(first) + " on.\n"),
              std::string::npos)
        << run.Err;
    // (The walk by the markers counts the frame it starts inside once more.)
    EXPECT_NE(run.Err.find(" frames found, but the movie's description lists " +
                           std::to_string(movie.Frames.size()) +
                           ": those in front of where the damaged layout leads were missed.\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("cut off"), std::string::npos) << run.Err;
}
