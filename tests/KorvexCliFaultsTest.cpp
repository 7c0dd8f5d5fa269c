// korvex-cli where nothing can be made: the movie beside it is read, the job
// completes, the summary says that no picture and no sound file came of it,
// and standard error says how many could not be created, where, and why.

#include "moviemaker/TestMovie.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A read-only folder beside the movie: the extraction walks it and makes
// nothing, the repair cannot begin; each says why, fails the run and leaves
// no file behind.
TEST(KorvexCliFaults, ReadOnlyFolderGetsNothingAndSaysWhy) {
    TestMovieOptions options;
    options.Frames = 3;
    const TestMovie movie = BuildTestMovie(options);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> lines; // in the output, {} standing for the folder
    } cases[] = {
        // Found before any movie is read: one line for the folder, none for
        // its movies.
        {"extraction",
         {"b.mov"},
         {"{}: no file can be made in this folder (a read-only card or folder); nothing was read "
          "there; -o DIR writes the outputs elsewhere\n"}},
        {"repair",
         {"--repair", "--fps", "15", "--rate", "8000", "b.mov"},
         {"{}: no file can be made in this folder (a read-only card or folder); nothing was read "
          "there; -o DIR writes the outputs elsewhere\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string moviePath = folder / "b.mov";
        WriteFile(moviePath, movie.File);
        ::chmod(moviePath.c_str(), 0644);
        ::chmod(folder.Path().c_str(), 0555);
        // The unprivileged child starts korvex-cli, which inherits its user.
        const std::string result = RunUnprivileged([&]() -> std::string {
            if (::access(folder.Path().c_str(), W_OK) == 0 ||
                ::access(moviePath.c_str(), R_OK) != 0) {
                return "condition not made: the folder is writable or the movie unreadable";
            }
            const ProgramResult run =
                RunProgram(KORVEX_CLI_PATH, c.arguments, {folder.Path().string()});
            return "exit " + std::to_string(run.ExitCode) + "\n" + run.Out + run.Err;
        });
        ::chmod(folder.Path().c_str(), 0755);
        ASSERT_EQ(result.substr(0, result.find('\n')), "exit 1") << result;
        for (std::string line : c.lines) {
            for (std::size_t at; (at = line.find("{}")) != std::string::npos;) {
                line.replace(at, 2, folder.Path().string());
            }
            EXPECT_NE(result.find(line), std::string::npos) << line << " in " << result;
        }
        EXPECT_EQ(folder.Names(), std::set<std::string>{"b.mov"});
    }
}

// A repair that fails halfway (the disk fills up) leaves no file behind and
// fails the run.
TEST(KorvexCliFaults, ARepairThatFailsHalfwayLeavesNothingBehind) {
    TempFolder folder;
    TestMovieOptions options;
    options.Frames = 20;
    const TestMovie movie = BuildTestMovie(options);
    const std::string moviePath = folder / "b.mov";
    WriteFile(moviePath, movie.File);
    const std::vector<std::string> repair = {"--repair", "--fps", "15", "--rate", "8000", "b.mov"};

    const std::string full = RunInChild([&]() -> std::string {
        // A write past the limit then fails with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0 || movie.File.size() < 8192) {
            return "condition not made: no file size limit below the movie";
        }
        const ProgramResult run = RunProgram(KORVEX_CLI_PATH, repair, {folder.Path().string()});
        return "exit " + std::to_string(run.ExitCode) + "\n" + run.Out + run.Err;
    });
    ASSERT_EQ(full.substr(0, full.find('\n')), "exit 1") << full;
    EXPECT_NE(full.find("b_repaired.mov"), std::string::npos) << full; // the failure names it
    EXPECT_EQ(folder.Names(), std::set<std::string>{"b.mov"});
}
