// korvex-cli.exe started as cmd.exe starts it: with its command line as typed,
// wildcards unexpanded, in a temporary folder of movies; judged by its exit
// status, what it wrote to its standard output and error, and the files it
// left.

#include "KorvexPath.h"
#include "KorvexVersion.h"
#include "framework/FileSystem.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"
#include "moviemaker/MovieBuilder.h"
#include "support/DeepFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CliRun {
    DWORD ExitCode = 0xFFFFFFFF;
    std::string Out; // line ends as "\n": the program writes "\r\n" into a file
    std::string Err;
};

// A file the child writes its stream into, inherited as a handle.
class Capture {
  public:
    explicit Capture(const std::wstring& path) : m_path(path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        m_handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Capture() { CloseHandle(m_handle); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    HANDLE Handle() const { return m_handle; }

    std::string Text() const {
        const Bytes bytes = ReadFile(Narrow(m_path));
        std::string text(bytes.begin(), bytes.end());
        std::erase(text, '\r');
        return text;
    }

  private:
    std::wstring m_path;
    HANDLE m_handle;
};

// folder as the host sees it through Wine's drive Z: (the host's root);
// empty when not under Wine.
std::wstring ThroughDriveZ(const fs::path& folder) {
    using UnixName = char* (*)(const wchar_t*);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) {
        return {};
    }
    char* name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found))(folder.c_str());
    if (name == nullptr) {
        return {};
    }
    std::wstring path = L"Z:" + Widen(name);
    HeapFree(GetProcessHeap(), 0, name);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

class KorvexCliExe : public testing::Test {
  protected:
    // Runs korvex-cli.exe with arguments exactly as typed after its name, in
    // the movies' folder or in folder, with the test's environment and one
    // more variable ("NAME=VALUE") when given.
    CliRun Run(const std::string& arguments, const std::wstring& folder = {},
               const std::wstring& variable = {}) {
        // Fresh files for every run: Wine may not have let go of the last
        // run's ones yet.
        const std::wstring run = std::to_wstring(++m_runs);
        const Capture out(m_captures.Path().wstring() + L"\\out" + run + L".txt");
        const Capture err(m_captures.Path().wstring() + L"\\err" + run + L".txt");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = out.Handle();
        startup.hStdError = err.Handle();
        std::wstring commandLine =
            L"\"" + ProgramBesideTests(L"korvex-cli.exe") + L"\" " + Widen(arguments);
        std::wstring environment;
        if (!variable.empty()) {
            // Variables whose names begin with "=" (the drives' current
            // folders) come first, as the system sorts them.
            environment = variable + L'\0';
            const wchar_t* inherited = GetEnvironmentStringsW();
            for (const wchar_t* at = inherited; *at != L'\0'; at += std::wcslen(at) + 1) {
                environment += std::wstring(at) + L'\0';
            }
            FreeEnvironmentStringsW(const_cast<wchar_t*>(inherited));
        }
        const std::wstring workingFolder = folder.empty() ? m_movies.Path().wstring() : folder;
        PROCESS_INFORMATION process{};
        CliRun result;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                            environment.empty() ? nullptr : environment.data(),
                            workingFolder.c_str(), &startup, &process)) {
            ADD_FAILURE() << "korvex-cli.exe did not start: " << GetLastError();
            return result;
        }
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            ADD_FAILURE() << "korvex-cli.exe did not end within a minute";
        }
        GetExitCodeProcess(process.hProcess, &result.ExitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        result.Out = out.Text();
        result.Err = err.Text();
        return result;
    }

    // A camera movie of the given number of frames.
    void WriteMovie(const std::string& name, int frames) {
        MovieBuilder movie;
        for (int i = 0; i < frames; ++i) {
            movie.payload = Concat(
                {movie.payload, Frame(20, static_cast<unsigned char>(i + 1)), Sound(9, 0x80)});
        }
        fs::create_directories(fs::path(m_movies / name).parent_path());
        WriteFile(m_movies / name, movie.Build());
    }

    std::set<std::string> Names(const std::string& folder = ".") const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_movies.Path() / folder)) {
            names.insert(Narrow(entry.path().filename().wstring()));
        }
        return names;
    }

    TempFolder m_movies;
    TempFolder m_captures;
    int m_runs = 0;
};

TEST_F(KorvexCliExe, ExpandsWildcardsAsWindowsToolsDoInNameOrder) {
    WriteMovie("b.mov", 2);
    WriteMovie("A.MOV", 1);
    WriteMovie("c.Mov", 3);
    WriteFile(m_movies / "notes.txt", {'n'});
    fs::create_directory(m_movies.Path() / "sub.mov");

    const CliRun run = Run("-p *.mov");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    EXPECT_EQ(run.Out, "A.MOV\t1 picture\tno sound asked\n"
                       "b.mov\t2 pictures\tno sound asked\n"
                       "c.Mov\t3 pictures\tno sound asked\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Names(),
              (std::set<std::string>{"A.MOV", "A.jpg", "b.mov", "b.jpg", "b_1.jpg", "c.Mov",
                                     "c.jpg", "c_1.jpg", "c_2.jpg", "notes.txt", "sub.mov"}));
}

TEST_F(KorvexCliExe, APatternThatMatchesNothingIsAnErrorAndTheOthersAreDone) {
    WriteMovie("sub\\x.mov", 1);
    WriteMovie("sub\\xy.mov", 2);

    const CliRun run = Run("-p none*.mov sub\\?.mov \"sub\\x?.mov\"");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Err, "none*.mov: no file matches this pattern\n");
    EXPECT_EQ(run.Out, "x.mov\t1 picture\tno sound asked\n"
                       "xy.mov\t2 pictures\tno sound asked\n");
    // The outputs lie beside the movies, in the pattern's folder.
    EXPECT_EQ(Names("sub"),
              (std::set<std::string>{"x.mov", "x.jpg", "xy.mov", "xy.jpg", "xy_1.jpg"}));
}

TEST_F(KorvexCliExe, ADriveRelativeMovieHasItsOutputsBesideIt) {
    // "C:clip.mov" names clip.mov in drive C's current folder, which the
    // environment's "=C:" gives a program whose own folder is on another drive.
    WriteMovie("clip.mov", 2);
    const std::wstring movies = m_movies.Path().wstring();
    const std::wstring drive = movies.substr(0, 2);
    const std::wstring elsewhere = ThroughDriveZ(m_captures.Path());
    if (elsewhere.empty() || drive[1] != L':' || drive == L"Z:") {
        GTEST_SKIP() << "needs Wine's drive Z: besides the drive of " << Narrow(movies);
    }

    const CliRun run = Run(Narrow(drive) + "clip.mov", elsewhere, L"=" + drive + L"=" + movies);

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    EXPECT_EQ(run.Out, "clip.mov\t2 pictures\tclip.raw\t18 bytes\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Names(), (std::set<std::string>{"clip.mov", "clip.jpg", "clip_1.jpg", "clip.raw"}));
    // Nothing in the program's own folder but what the test caught.
    for (const auto& entry : fs::directory_iterator(m_captures.Path())) {
        EXPECT_EQ(entry.path().extension(), ".txt") << Narrow(entry.path().wstring());
    }
}

TEST_F(KorvexCliExe, AFolderStandsForItsMovies) {
    WriteMovie("card\\P1.MOV", 1);
    WriteMovie("card\\P2.MOV", 2);
    fs::create_directory(m_movies.Path() / "empty");

    const CliRun run = Run("-p card empty");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Err, "empty: no .mov file in this folder\n");
    EXPECT_EQ(run.Out, "P1.MOV\t1 picture\tno sound asked\n"
                       "P2.MOV\t2 pictures\tno sound asked\n");
}

// A card copied deep into an archive: a folder whose full path is over 300
// characters, far beyond MAX_PATH. The movie named relative to the current
// folder, then the folder standing for its movies; the outputs beside it.
// The paths of the files in folder, by the file layer's own listing.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> paths;
    for (const FolderEntry& entry : FolderEntries(folder)) {
        if (entry.Kind == PathKind::File) {
            paths.push_back(JoinPath(folder, entry.Name));
        }
    }
    return paths;
}

TEST_F(KorvexCliExe, AMovieInAFolderDeeperThan300CharactersIsTakenApartBesideIt) {
    const std::string deep = MakeDeepFolder(m_movies, 300);
    const std::string movie = JoinPath(deep, "P1.MOV");
    MovieBuilder builder;
    builder.payload = Concat({Frame(20, 0x01), Sound(9, 0x80), Frame(30, 0x02), Sound(9, 0x80)});
    WriteFile(Narrow(WidePath(movie)), builder.Build());
    EXPECT_EQ(FilesIn(deep), std::vector<std::string>{movie});

    const std::string relative = movie.substr(FolderPart(m_movies / "x").size());
    const CliRun pictures = Run("-p \"" + relative + "\"");
    EXPECT_EQ(pictures.ExitCode, 0u) << pictures.Err;
    EXPECT_EQ(pictures.Out, "P1.MOV\t2 pictures\tno sound asked\n");

    const CliRun sound = Run("-s \"" + deep + "\"");
    EXPECT_EQ(sound.ExitCode, 0u) << sound.Err;
    EXPECT_EQ(sound.Out, "P1.MOV\t0 pictures\tP1.raw\t18 bytes\n");

    const std::vector<std::string> made = FilesIn(deep);
    EXPECT_EQ(std::set<std::string>(made.begin(), made.end()),
              (std::set<std::string>{movie, JoinPath(deep, "P1.jpg"), JoinPath(deep, "P1_1.jpg"),
                                     JoinPath(deep, "P1.raw")}));
}

TEST_F(KorvexCliExe, SlashQuestionMarkShowsTheHelpAndVersionNamesTheProgram) {
    const CliRun help = Run("/?");
    EXPECT_EQ(help.ExitCode, 0u);
    EXPECT_EQ(help.Out.rfind("usage: korvex-cli [-p|--pictures]", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);

    const CliRun version = Run("--version");
    EXPECT_EQ(version.ExitCode, 0u);
    EXPECT_EQ(version.Out, "korvex-cli " KORVEX_VERSION_TEXT "\n");
}

TEST_F(KorvexCliExe, AMissingMovieIsNamedOnce) {
    const CliRun run = Run("gone.mov");
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Err, "gone.mov was not found.\n");
}

} // namespace

// A recording cut off before the camera wrote its media data size: size 0
// runs to the end of the file.
TEST_F(KorvexCliExe, TakesApartAMediaDataAtomOfSizeZero) {
    MovieBuilder movie;
    movie.atomSize = 0;
    const Bytes first = Frame(20, 0x01);
    const Bytes second = Frame(30, 0x02);
    const Bytes sound = Sound(9, 0x80);
    movie.payload = Concat({first, sound, second, sound});
    WriteFile(m_movies / "cut.mov", movie.Build());

    const CliRun run = Run("cut.mov");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    EXPECT_EQ(run.Out, "cut.mov\t2 pictures\tcut.raw\t18 bytes\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(m_movies / "cut.jpg"), first);
    EXPECT_EQ(ReadFile(m_movies / "cut_1.jpg"), second);
    EXPECT_EQ(ReadFile(m_movies / "cut.raw"), Concat({sound, sound}));
}
