// Korvex.exe used as a person uses it: started on its own, driven only through
// window messages (clicks, keys, typing into the open-file dialog, answers to
// its boxes), judged by what it shows and by the files it leaves beside the
// movies. The movies are made before the run (MakeTestMovies.cmake).
#include "DragFiles.h"
#include "PreparedMovies.h"
#include "RunningKorvex.h"
#include "ScreenIcon.h"
#include "UserActions.h"
#include "WindowSearch.h"
#include "framework/FileSystem.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"
#include "support/DeepFolder.h"
#include "support/PictureName.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How long a box may take to show its icon on the screen.
constexpr DWORD kIconDeadline = 10000;

// The second line of a pass's status, around its number.
const std::string kProcessed = "Обработано ";
const std::string kFrames = " кадров";

std::string Utf8(const fs::path& path) {
    return Narrow(path.wstring());
}

// The pass number of a status text of the movie display name, or nothing when
// the text is not one of its pass texts.
std::optional<int> PassShown(const std::string& status, const std::string& displayName) {
    const std::string head =
        "Searching pictures and sound in file " + displayName + ".\r\n" + kProcessed;
    if (status.size() <= head.size() + kFrames.size() || status.rfind(head, 0) != 0 ||
        status.compare(status.size() - kFrames.size(), kFrames.size(), kFrames) != 0) {
        return std::nullopt;
    }
    const std::string number =
        status.substr(head.size(), status.size() - head.size() - kFrames.size());
    if (number.empty() || number.front() == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(number);
}

// The output files a run makes from movies in one folder, in the order they
// are taken, all with the same base name: pictures named on from one movie to
// the next, one sound file per movie.
std::map<std::string, Bytes> OutputsOf(const std::string& base,
                                       const std::vector<const PreparedMovie*>& movies,
                                       bool pictures, bool sound) {
    std::map<std::string, Bytes> outputs;
    int picture = 0;
    int soundFile = 0;
    const auto suffix = [](int n) { return n == 0 ? std::string() : "_" + std::to_string(n); };
    for (const PreparedMovie* movie : movies) {
        if (pictures) {
            for (const Bytes& frame : movie->Frames) {
                outputs[base + suffix(picture++) + ".jpg"] = frame;
            }
        }
        if (sound) {
            outputs[base + suffix(soundFile++) + ".raw"] = movie->Sound;
        }
    }
    return outputs;
}

// The files in folder, but for those named in except.
std::map<std::string, Bytes> FilesIn(const fs::path& folder,
                                     const std::vector<std::string>& except = {}) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = Utf8(entry.path().filename());
        if (std::find(except.begin(), except.end(), name) == except.end()) {
            files[name] = ReadFile(Utf8(entry.path()));
        }
    }
    return files;
}

// What differs between the files found and those expected, a line each,
// at most a dozen; empty when they agree.
std::string Differences(const std::map<std::string, Bytes>& found,
                        const std::map<std::string, Bytes>& expected) {
    std::vector<std::string> lines;
    for (const auto& [name, bytes] : expected) {
        const auto it = found.find(name);
        if (it == found.end()) {
            lines.push_back(name + " is missing");
        } else if (it->second != bytes) {
            lines.push_back(name + " holds " + std::to_string(it->second.size()) +
                            " bytes other than the " + std::to_string(bytes.size()) + " expected");
        }
    }
    for (const auto& [name, bytes] : found) {
        if (expected.count(name) == 0) {
            lines.push_back(name + " was not expected");
        }
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < 12; ++i) {
        text += lines[i] + "\n";
    }
    if (lines.size() > 12) {
        text += "... and " + std::to_string(lines.size() - 12) + " more\n";
    }
    return text;
}

// Quoted names, the way the file dialog takes several at once.
std::wstring Quoted(const std::vector<std::string>& names) {
    std::wstring text;
    for (const std::string& name : names) {
        text += (text.empty() ? L"\"" : L" \"") + Widen(name) + L"\"";
    }
    return text;
}

// Where a window's centre lies, on the screen.
POINT CentreOf(const RECT& area) {
    return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

POINT CentreOf(HWND window) {
    RECT area{};
    GetWindowRect(window, &area);
    return CentreOf(area);
}

// Whether two centres agree, give or take the rounding of an odd size.
bool SameCentre(POINT a, POINT b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

// Values under a registry key and all its subkeys.
int ValuesUnder(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    int count = static_cast<int>(values);
    for (DWORD i = 0; i < subkeys; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS) {
            count += ValuesUnder(key, name);
        }
    }
    RegCloseKey(key);
    return count;
}

// A movie file opened without sharing, as a player that holds it would.
class HeldOpen {
  public:
    explicit HeldOpen(const fs::path& path)
        : m_file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (m_file != INVALID_HANDLE_VALUE) {
            CloseHandle(m_file);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool Holds() const { return m_file != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_file;
};

// Each test runs the program in a temporary folder of its own: it starts in
// start/, and the movies it is given lie in movies/.
class KorvexEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::create_directory(m_start));
        ASSERT_TRUE(fs::create_directory(m_movies));
    }

    // A prepared movie copied into movies/ under the name as.
    void CopyMovie(const PreparedMovie& movie, const std::string& as) {
        ASSERT_TRUE(fs::copy_file(movie.Path, m_movies / fs::path(Widen(as))));
    }

    // Starts the program in start/ and waits for its dialog.
    void Start() {
        m_korvex.emplace(m_start);
        ASSERT_NE(m_korvex->Dialog(), nullptr) << "Korvex.exe showed no dialog";
    }

    // Clicks "Get pictures", which starts unticked, so that both tasks are on.
    void TickPictures() {
        Click(m_korvex->Control(IDC_GET_PICTURES));
        ASSERT_TRUE(WaitUntil([&] { return m_korvex->Ticked(IDC_GET_PICTURES); }));
    }

    // Presses the start button and, in the file dialog, enters a movie's
    // full path, or goes to movies/ and enters names there, quoted: typed,
    // or pasted when there are many.
    void ChoosePath(const fs::path& path) { Choose(path.wstring(), false, false); }
    void ChooseNames(const std::vector<std::string>& names) { Choose(Quoted(names), true, false); }
    void PasteNames(const std::vector<std::string>& names) { Choose(Quoted(names), true, true); }

    // Waits for a box captioned "Korvex" and reads it; the icon by its name.
    void WaitForBox(HWND& box, BoxView& view, std::string& icon) {
        box = m_korvex->WaitForWindow("Korvex");
        ASSERT_NE(box, nullptr) << "no box appeared";
        view = ReadBox(box);
        icon =
            view.IconControl != nullptr ? SystemIconShown(view.IconControl, kIconDeadline) : "none";
    }

    // Presses the box's OK and waits until the program takes messages again.
    void Answer(HWND box) {
        Click(GetDlgItem(box, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the box stayed";
        ASSERT_TRUE(m_korvex->Settle());
    }

    TempFolder m_folder;
    fs::path m_start = m_folder.Path() / "start";
    fs::path m_movies = m_folder.Path() / "movies";
    // Ended before the folder goes.
    std::optional<RunningKorvex> m_korvex;

  private:
    void Choose(const std::wstring& text, bool inMovies, bool pasted) {
        Click(m_korvex->Control(kStartButton));
        const HWND fileDialog = m_korvex->WaitForFileDialog();
        ASSERT_NE(fileDialog, nullptr) << "no file dialog appeared";
        const FileDialogView view(fileDialog);
        if (inMovies) {
            ASSERT_TRUE(view.GoTo(m_movies)) << "the file dialog did not go to movies/";
        }
        ASSERT_TRUE(pasted ? view.Paste(text) : view.Enter(text))
            << "the file-name field did not take the names";
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(fileDialog); }))
            << "the file dialog stayed open";
    }
};

} // namespace

TEST_F(KorvexEndToEnd, FreshStartKeysAndCancelledFileDialog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;

    // The five controls of the template, each shown.
    const struct {
        int id;
        const char* className;
        const char* text;
    } controls[] = {
        {kStartButton, "Button", "Open *.mov file(s) of OLYMPUS FE-150"},
        {IDC_PROGRESS, "msctls_progress32", ""},
        {IDC_STATUS, "Edit", ""},
        {IDC_GET_PICTURES, "Button", "Get pictures"},
        {IDC_GET_SOUND, "Button", "Get sound"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        const HWND control = korvex.Control(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), c.className);
        EXPECT_EQ(TextOf(control), c.text);
        EXPECT_TRUE(IsWindowVisible(control));
    }
    // Centred on the work area: the template asks for no position of its own.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(korvex.Dialog(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_TRUE(SameCentre(CentreOf(korvex.Dialog()), CentreOf(monitor.rcWork)))
        << "the dialog is not centred on the screen";

    EXPECT_FALSE(korvex.Ticked(IDC_GET_PICTURES));
    EXPECT_TRUE(korvex.Ticked(IDC_GET_SOUND));
    EXPECT_EQ(korvex.Status(), "");
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_TRUE(korvex.StartEnabled());
    EXPECT_EQ(korvex.FocusedId(), kStartButton);

    // Tab goes through the template order and back; the bar never takes the focus.
    for (const int id : {IDC_STATUS, IDC_GET_PICTURES, IDC_GET_SOUND, kStartButton}) {
        const HWND before = korvex.Focused();
        PressKey(before, VK_TAB);
        EXPECT_TRUE(WaitUntil([&] { return korvex.Focused() != before; }));
        EXPECT_EQ(korvex.FocusedId(), id);
    }

    // Enter from the status field and from either box is the start button's
    // command, not a close: the file dialog comes. Cancelled, it leaves
    // everything as it was and the button enabled again.
    for (const int id : {IDC_STATUS, IDC_GET_PICTURES, IDC_GET_SOUND}) {
        SCOPED_TRACE("Enter with the focus on control " + std::to_string(id));
        for (int tabs = 0; tabs < 4 && korvex.FocusedId() != id; ++tabs) {
            const HWND before = korvex.Focused();
            PressKey(before, VK_TAB);
            WaitUntil([&] { return korvex.Focused() != before; });
        }
        ASSERT_EQ(korvex.FocusedId(), id);
        PressKey(korvex.Focused(), VK_RETURN);
        const HWND fileDialog = korvex.WaitForFileDialog();
        ASSERT_NE(fileDialog, nullptr) << "Enter did not start the command";
        EXPECT_EQ(GetWindow(fileDialog, GW_OWNER), korvex.Dialog());
        EXPECT_FALSE(IsWindowEnabled(korvex.Dialog()));
        EXPECT_FALSE(korvex.StartEnabled());

        FileDialogView(fileDialog).Cancel();
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(fileDialog) && korvex.StartEnabled(); }));
        ASSERT_TRUE(korvex.Settle());
        EXPECT_TRUE(korvex.OtherWindows().empty()) << "a box followed the cancel";
        EXPECT_EQ(korvex.Status(), "");
        EXPECT_EQ(korvex.Progress(), 0);
        EXPECT_FALSE(korvex.Ticked(IDC_GET_PICTURES));
        EXPECT_TRUE(korvex.Ticked(IDC_GET_SOUND));
    }

    // Esc ends the program at once, asking nothing.
    PressKey(korvex.Focused(), VK_ESCAPE);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
}

TEST_F(KorvexEndToEnd, WithoutATaskAWarningAndNoFileDialog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    Click(korvex.Control(IDC_GET_SOUND));
    ASSERT_TRUE(WaitUntil([&] { return !korvex.Ticked(IDC_GET_SOUND); }));

    Click(korvex.Control(kStartButton));
    HWND box = nullptr;
    BoxView view;
    std::string icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBox(box, view, icon));
    EXPECT_EQ(view.Text, "Choose task!");
    EXPECT_EQ(icon, "warning");
    EXPECT_EQ(view.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(view.Owner, korvex.Dialog());
    EXPECT_FALSE(IsWindowEnabled(korvex.Dialog())) << "the box is not modal to the dialog";
    EXPECT_TRUE(korvex.StartEnabled()) << "the start button was disabled for a run not begun";
    EXPECT_EQ(korvex.OtherWindows(), std::vector<HWND>{box});

    ASSERT_NO_FATAL_FAILURE(Answer(box));
    EXPECT_TRUE(korvex.OtherWindows().empty()) << "a window followed the box";
    EXPECT_TRUE(IsWindowEnabled(korvex.Dialog()));
    EXPECT_TRUE(korvex.StartEnabled());
    EXPECT_EQ(korvex.Status(), "");
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_FALSE(korvex.Ticked(IDC_GET_PICTURES));
    EXPECT_FALSE(korvex.Ticked(IDC_GET_SOUND));
}

// One long movie with both tasks, chosen by its full path while the program
// runs in another folder. What the dialog shows is watched as the run goes;
// "Get pictures" is clicked early in the run, which must not change the
// options in force for the movie.
TEST_F(KorvexEndToEnd, OneMovieTakenApartBesideItWhileTheDialogFollows) {
    const PreparedMovie movie = PreparedMovie::Load("long");
    const int frames = static_cast<int>(movie.Frames.size());
    ASSERT_NO_FATAL_FAILURE(CopyMovie(movie, "long.mov"));
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    ASSERT_NO_FATAL_FAILURE(TickPictures());

    ASSERT_NO_FATAL_FAILURE(ChoosePath(m_movies / "long.mov"));

    // The controls answer one at a time, between passes. A look reads the bar,
    // the button and the field's lines between two readings of the status:
    // when both show a pass, all were read during the run. The first thing
    // amiss ends the watch.
    int lastPass = 0;
    int lastPercent = 0;
    int passesSeen = 0;
    bool clicked = false;
    std::string status;
    std::string amiss;
    const bool ended = WaitUntil([&] {
        const std::optional<int> before = PassShown(korvex.Status(), "long.mov");
        const int percent = korvex.Progress();
        const bool startEnabled = korvex.StartEnabled();
        const auto lines = Ask(korvex.Control(IDC_STATUS), EM_GETLINECOUNT);
        status = korvex.Status();
        if (status == "Done" && korvex.StartEnabled()) {
            return true;
        }
        const std::optional<int> pass = PassShown(status, "long.mov");
        if (!pass) {
            if (!status.empty()) {
                amiss = "a status that is no pass's: " + status;
            }
            return !amiss.empty();
        }
        if (!before) {
            return false;
        }
        ++passesSeen;
        if (*before < lastPass || *pass > frames + 1) {
            amiss = "pass " + std::to_string(*before) + " after pass " + std::to_string(lastPass);
        } else if (percent < lastPercent || percent > 99) {
            amiss = "bar at " + std::to_string(percent) + " after " + std::to_string(lastPercent);
        } else if (startEnabled) {
            amiss = "the start button is enabled during the run";
        } else if (lines != 2) {
            amiss = "the status shows " + std::to_string(lines) + " lines";
        }
        lastPass = *pass;
        lastPercent = percent;
        if (!clicked && *pass < frames / 4) {
            Click(korvex.Control(IDC_GET_PICTURES));
            clicked = true;
        }
        return !amiss.empty();
    });
    ASSERT_EQ(amiss, "");
    ASSERT_TRUE(ended) << "the run did not end with Done; status: " << status;
    EXPECT_GT(passesSeen, 0) << "no pass was seen";
    EXPECT_TRUE(clicked) << "the run went by too fast to click during it";

    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_TRUE(korvex.Ticked(IDC_GET_PICTURES)) << "the click during the run was kept";
    EXPECT_TRUE(korvex.Ticked(IDC_GET_SOUND));
    EXPECT_EQ(Differences(FilesIn(m_movies, {"long.mov"}), OutputsOf("long", {&movie}, true, true)),
              "");
    EXPECT_TRUE(FilesIn(m_start).empty()) << "outputs landed in the folder the program started in";

    // A second run cancelled in the file dialog changes nothing.
    Click(korvex.Control(kStartButton));
    const HWND fileDialog = korvex.WaitForFileDialog();
    ASSERT_NE(fileDialog, nullptr);
    FileDialogView(fileDialog).Cancel();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(fileDialog) && korvex.StartEnabled(); }));
    ASSERT_TRUE(korvex.Settle());
    EXPECT_EQ(korvex.Status(), "Done");
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_TRUE(korvex.OtherWindows().empty());

    PostMessageW(korvex.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
    // The framework's registry key is named at start-up, never written to.
    EXPECT_EQ(ValuesUnder(HKEY_CURRENT_USER, L"Software\\Local AppWizard-Generated Applications"),
              0);
}

// Three movies sharing a base name, typed out of alphabetical order: the
// names of their outputs tell which was taken first.
TEST_F(KorvexEndToEnd, MoviesTakenInTheOrderOfTheDialogsResult) {
    const PreparedMovie clip = PreparedMovie::Load("clip");
    const PreparedMovie take = PreparedMovie::Load("take");
    const PreparedMovie brief = PreparedMovie::Load("brief");
    const std::vector<std::string> names = {"scene.qt", "scene.avi", "scene.mov"};
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, names[0]));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(take, names[1]));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(brief, names[2]));
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    ASSERT_NO_FATAL_FAILURE(TickPictures());

    ASSERT_NO_FATAL_FAILURE(ChooseNames(names));
    ASSERT_TRUE(WaitUntil([&] { return korvex.StartEnabled() && korvex.Status() == "Done"; }))
        << "the run did not end with Done; status: " << korvex.Status();
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_TRUE(korvex.OtherWindows().empty());
    EXPECT_EQ(Differences(FilesIn(m_movies, names),
                          OutputsOf("scene", {&clip, &take, &brief}, true, true)),
              "");
}

// Started in a folder of movies (make run starts it in the sample movie's),
// the file dialog first shows that folder: a bare name picks the movie there.
TEST_F(KorvexEndToEnd, FileDialogFirstShowsTheFolderItWasStartedIn) {
    const PreparedMovie clip = PreparedMovie::Load("clip");
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "sample.mov"));
    m_korvex.emplace(m_movies);
    ASSERT_NE(m_korvex->Dialog(), nullptr) << "Korvex.exe showed no dialog";
    const RunningKorvex& korvex = *m_korvex;

    ASSERT_NO_FATAL_FAILURE(ChoosePath("sample.mov"));
    ASSERT_TRUE(WaitUntil([&] { return korvex.StartEnabled() && korvex.Status() == "Done"; }))
        << "the run did not end with Done; status: " << korvex.Status();
    EXPECT_EQ(
        Differences(FilesIn(m_movies, {"sample.mov"}), OutputsOf("sample", {&clip}, false, true)),
        "");
}

// A folder where no output can be made (a locked card) is told in one box
// before any movie is read, in the dialog's own words, and nothing is
// walked. The movies' folder is a read-only mount, which only a mount
// namespace of the test's own gives: ReadOnlyFolderTest.sh makes it, puts two
// copies of "clip" there and names the folder in KORVEX_READ_ONLY_MOVIES.
TEST_F(KorvexEndToEnd, AReadOnlyFolderIsToldBeforeAnyMovieIsRead) {
    const char* readOnly = std::getenv("KORVEX_READ_ONLY_MOVIES");
    if (readOnly == nullptr) {
        GTEST_SKIP() << "needs a read-only folder of movies: run by ReadOnlyFolderTest.sh";
    }
    m_movies = fs::path(Widen(readOnly));
    const std::vector<std::string> names = {"first.mov", "second.mov"};
    const std::map<std::string, Bytes> before = FilesIn(m_movies, {});
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    ASSERT_NO_FATAL_FAILURE(TickPictures());

    ASSERT_NO_FATAL_FAILURE(ChooseNames(names));
    HWND box = nullptr;
    BoxView view;
    std::string icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBox(box, view, icon));
    const std::string folder = Utf8(m_movies);
    EXPECT_EQ(view.Text, "Nothing can be written beside these movies: the memory card is locked "
                         "or the folder is read-only. Unlock the card, or copy the movies to a "
                         "folder you can write in, and take them apart there.\n" +
                             folder);
    EXPECT_EQ(korvex.Status(), "") << "a movie was walked";
    EXPECT_EQ(view.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(view.Owner, korvex.Dialog());

    ASSERT_NO_FATAL_FAILURE(Answer(box));
    EXPECT_TRUE(korvex.OtherWindows().empty());
    EXPECT_TRUE(korvex.StartEnabled());
    EXPECT_EQ(FilesIn(m_movies, {}), before);
}

// Several hundred movies chosen at once, their result far beyond the 2562
// characters of the name buffer the program installs: every one is taken, in
// the order of the dialog's result. They share a base name, so the numbers of
// their outputs tell the order; three kinds of movie follow one another in
// an order that the names' sorted order would not give.
TEST_F(KorvexEndToEnd, SeveralHundredMoviesTakenInTheDialogsOrder) {
    const PreparedMovie clip = PreparedMovie::Load("clip");
    const PreparedMovie take = PreparedMovie::Load("take");
    const PreparedMovie brief = PreparedMovie::Load("brief");
    const PreparedMovie* const kinds[] = {&clip, &take, &brief};
    constexpr int kMovies = 400;
    std::vector<std::string> names;
    std::vector<const PreparedMovie*> movies;
    std::size_t resultSize = m_movies.wstring().size() + 2; // the folder's and the last 0
    for (int i = 0; i < kMovies; ++i) {
        // A stride through the numbers: neither sorted nor reversed.
        names.push_back("scene." + std::to_string(1000 + i * 149 % kMovies));
        movies.push_back(kinds[i % 3]);
        ASSERT_NO_FATAL_FAILURE(CopyMovie(*movies.back(), names.back()));
        resultSize += names.back().size() + 1;
    }
    ASSERT_GT(resultSize, 2562u) << "the selection fits the installed buffer";
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;

    ASSERT_NO_FATAL_FAILURE(PasteNames(names));
    // A run of 400 movies: longer than one step may take.
    ASSERT_TRUE(WaitUntil([&] { return korvex.StartEnabled() && korvex.Status() == "Done"; },
                          4 * kDeadlineMilliseconds))
        << "the run did not end with Done; status: " << korvex.Status();
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_TRUE(korvex.OtherWindows().empty()) << "a box came";
    EXPECT_EQ(Differences(FilesIn(m_movies, names), OutputsOf("scene", movies, false, true)), "");
}

// Three movies, the second of which ends the run with a box: the first is
// taken apart, the third is left alone.
enum class SecondMovie { NotACameraMovie, Missing, HeldOpen };

struct SecondMovieCase {
    const char* Name;
    SecondMovie Kind;
    // The box's text, given the full path of the second movie.
    std::string (*Text)(const std::string& path);
    const char* Icon;
};

void PrintTo(const SecondMovieCase& c, std::ostream* out) {
    *out << c.Name;
}

class SecondOfThreeMovies : public KorvexEndToEnd,
                            public testing::WithParamInterface<SecondMovieCase> {};

TEST_P(SecondOfThreeMovies, EndsTheRunWithItsBox) {
    const SecondMovieCase& c = GetParam();
    const PreparedMovie clip = PreparedMovie::Load("clip");
    const std::vector<std::string> names = {"first.mov", "second.mov", "third.mov"};
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "first.mov"));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "third.mov"));
    std::optional<HeldOpen> held;
    if (c.Kind == SecondMovie::NotACameraMovie) {
        // A playable QuickTime file all the same, without the camera's preview atom.
        Bytes bytes = ReadFile(Utf8(clip.Path));
        std::copy_n("skip", 4, bytes.begin() + 4);
        WriteFile(Utf8(m_movies / "second.mov"), bytes);
    } else if (c.Kind == SecondMovie::HeldOpen) {
        ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "second.mov"));
        held.emplace(m_movies / "second.mov");
        ASSERT_TRUE(held->Holds());
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;

    ASSERT_NO_FATAL_FAILURE(ChooseNames(names));
    HWND box = nullptr;
    BoxView view;
    std::string icon;
    ASSERT_NO_FATAL_FAILURE(WaitForBox(box, view, icon));
    EXPECT_EQ(view.Text, c.Text(Utf8(m_movies / "second.mov")));
    EXPECT_EQ(icon, c.Icon);
    EXPECT_EQ(view.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(view.Owner, korvex.Dialog());

    ASSERT_NO_FATAL_FAILURE(Answer(box));
    EXPECT_TRUE(korvex.OtherWindows().empty());
    EXPECT_TRUE(korvex.StartEnabled());
    EXPECT_EQ(korvex.Status(), "") << "as the first movie's end left it";
    EXPECT_EQ(korvex.Progress(), 0);
    EXPECT_EQ(Differences(FilesIn(m_movies, names), OutputsOf("first", {&clip}, false, true)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Korvex, SecondOfThreeMovies,
    testing::Values(SecondMovieCase{"NotACameraMovie", SecondMovie::NotACameraMovie,
                                    [](const std::string&) {
                                        return std::string("It is not file of OLYMPUS FE-150!");
                                    },
                                    "warning"},
                    SecondMovieCase{
                        "Missing", SecondMovie::Missing,
                        [](const std::string& path) { return path + " was not found."; }, "stop"},
                    SecondMovieCase{"HeldOpen", SecondMovie::HeldOpen,
                                    [](const std::string& path) {
                                        return "A sharing violation occurred while accessing " +
                                               path + ".";
                                    },
                                    "stop"}),
    [](const testing::TestParamInfo<SecondMovieCase>& info) { return info.param.Name; });

// The About item's system-menu command is 0x0010, and the system keeps the
// low four bits for itself: 0x0011 to 0x001F are the same command. The box
// comes centred over the dialog and goes on OK or on Esc.
TEST_F(KorvexEndToEnd, AboutBoxOnItsSystemCommands) {
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> resources(
        LoadLibraryExW(KorvexPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), &FreeLibrary);
    ASSERT_NE(resources, nullptr);
    const HICON programIcon = LoadIconW(resources.get(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_NE(programIcon, nullptr);
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;

    const struct {
        WPARAM command;
        bool closedByEsc;
    } commands[] = {{0x0010, false}, {0x0011, true}, {0x001F, false}};
    for (const auto& [command, closedByEsc] : commands) {
        SCOPED_TRACE("system command " + std::to_string(command));
        PostMessageW(korvex.Dialog(), WM_SYSCOMMAND, command, 0);
        const HWND about = korvex.WaitForWindow("About Korvex");
        ASSERT_NE(about, nullptr) << "no About box appeared";
        const BoxView view = ReadBox(about);
        EXPECT_EQ(view.Text, "Korvex Version 1.0");
        EXPECT_EQ(view.Buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(view.Owner, korvex.Dialog());
        EXPECT_FALSE(IsWindowEnabled(korvex.Dialog()));
        ASSERT_NE(view.IconControl, nullptr) << "the About box shows no icon";
        EXPECT_TRUE(ShowsIcon(view.IconControl, programIcon, kIconDeadline))
            << "the About box does not show the program's icon";
        EXPECT_TRUE(SameCentre(CentreOf(about), CentreOf(korvex.Dialog())))
            << "the About box is not centred over the dialog";
        if (closedByEsc) {
            PressKey(GetDlgItem(about, IDOK), VK_ESCAPE);
        } else {
            Click(GetDlgItem(about, IDOK));
        }
        ASSERT_TRUE(
            WaitUntil([&] { return !IsWindow(about) && IsWindowEnabled(korvex.Dialog()); }));
    }

    // 0x0020 opens nothing: posted before an About command it is handled
    // first, and only the About command's box comes.
    PostMessageW(korvex.Dialog(), WM_SYSCOMMAND, 0x0020, 0);
    PostMessageW(korvex.Dialog(), WM_SYSCOMMAND, 0x0010, 0);
    const HWND about = korvex.WaitForWindow("About Korvex");
    ASSERT_NE(about, nullptr);
    Click(GetDlgItem(about, IDOK));
    EXPECT_TRUE(WaitUntil([&] {
        return IsWindowEnabled(korvex.Dialog()) && korvex.OtherWindows().empty();
    })) << "another About box came";
}

// A close request while the first of two movies is taken apart ends the
// program only after both are done.
TEST_F(KorvexEndToEnd, ClosedDuringTheFirstOfTwoMoviesBothAreDone) {
    const PreparedMovie first = PreparedMovie::Load("long");
    const PreparedMovie second = PreparedMovie::Load("clip");
    ASSERT_NO_FATAL_FAILURE(CopyMovie(first, "first.mov"));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(second, "second.mov"));
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    ASSERT_NO_FATAL_FAILURE(TickPictures());

    ASSERT_NO_FATAL_FAILURE(ChooseNames({"first.mov", "second.mov"}));
    std::optional<int> pass;
    ASSERT_TRUE(WaitUntil([&] {
        pass = PassShown(korvex.Status(), "first.mov");
        return pass.has_value();
    })) << "the first movie's passes were not seen";
    EXPECT_LT(*pass, static_cast<int>(first.Frames.size()) / 2);
    // The close box.
    PostMessageW(korvex.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);

    EXPECT_EQ(korvex.WaitForExit(), 0u);
    std::map<std::string, Bytes> outputs = OutputsOf("first", {&first}, true, true);
    outputs.merge(OutputsOf("second", {&second}, true, true));
    EXPECT_EQ(Differences(FilesIn(m_movies, {"first.mov", "second.mov"}), outputs), "");
}

// Movies and a folder dragged from another program and let go over the
// window, as Explorer drags them: taken as a selection in the file dialog
// would be, the folder standing for its movies and those below it, the
// outputs beside each movie; a drop while a run is under way is refused.
TEST_F(KorvexEndToEnd, DroppedMoviesAndFoldersAreTakenApartBesideEach) {
    const PreparedMovie clip = PreparedMovie::Load("clip");
    const PreparedMovie take = PreparedMovie::Load("take");
    const PreparedMovie brief = PreparedMovie::Load("brief");
    const PreparedMovie longMovie = PreparedMovie::Load("long");
    const fs::path card = m_folder.Path() / "card";
    ASSERT_TRUE(fs::create_directories(card / "DCIM" / "100OLYMP"));
    ASSERT_TRUE(fs::create_directories(card / ".trash"));
    ASSERT_TRUE(fs::copy_file(take.Path, card / "DCIM" / "100OLYMP" / "P1.MOV"));
    ASSERT_TRUE(fs::copy_file(brief.Path, card / ".trash" / "old.mov"));
    // What a Mac and a Windows PC leave on a card: passed over, never
    // refused; a file of a dropped folder that is refused stops nothing.
    ASSERT_TRUE(fs::create_directories(card / "DCIM" / "101OLYMP"));
    ASSERT_TRUE(fs::copy_file(clip.Path, card / "DCIM" / "101OLYMP" / "P1.MOV"));
    WriteFile((card / "DCIM" / "100OLYMP" / "._P1.MOV").string(), {0x00, 0x05, 0x16, 0x07, 0});
    for (const char* junk : {"$RECYCLE.BIN/S-1-5-21/$IABC.MOV", "System Volume Information/x.mov",
                             ".Trashes/501/y.mov", ".Spotlight-V100/z.mov"}) {
        ASSERT_TRUE(fs::create_directories((card / junk).parent_path()));
        WriteFile((card / junk).string(), {'j', 'u', 'n', 'k'});
    }
    ASSERT_TRUE(fs::create_directories(card / "MISC"));
    WriteFile((card / "MISC" / "notes.mov").string(), {'n', 'o', 't', 'e', 's'});
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "a.mov"));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(brief, "b.mov"));
    ASSERT_NO_FATAL_FAILURE(Start());
    const RunningKorvex& korvex = *m_korvex;
    ASSERT_NO_FATAL_FAILURE(TickPictures());

    const DragResult dropped =
        DragFilesOnto(korvex.Dialog(), {(m_movies / "a.mov").wstring(), card.wstring(),
                                        (m_movies / "b.mov").wstring()});
    ASSERT_EQ(dropped.Outcome, DRAGDROP_S_DROP) << "the window took no drop";
    const std::string refusedOne = "Done; 1 file refused: not a movie of OLYMPUS FE-150";
    ASSERT_TRUE(WaitUntil([&] { return korvex.Status() == refusedOne && korvex.StartEnabled(); }))
        << "the run did not end counting the refused file; status: " << korvex.Status();

    auto expected = OutputsOf("a", {&clip}, true, true);
    const auto brieflyB = OutputsOf("b", {&brief}, true, true);
    expected.insert(brieflyB.begin(), brieflyB.end());
    EXPECT_EQ(Differences(FilesIn(m_movies, {"a.mov", "b.mov"}), expected), "");
    EXPECT_EQ(Differences(FilesIn(card / "DCIM" / "100OLYMP", {"P1.MOV", "._P1.MOV"}),
                          OutputsOf("P1", {&take}, true, true)),
              "");
    EXPECT_EQ(Differences(FilesIn(card / "DCIM" / "101OLYMP", {"P1.MOV"}),
                          OutputsOf("P1", {&clip}, true, true)),
              "");
    EXPECT_EQ(FilesIn(card / ".trash").size(), 1u) << "a dot folder was entered";
    EXPECT_EQ(FilesIn(card / "MISC").size(), 1u) << "the refused file left outputs";
    EXPECT_EQ(FilesIn(card / "$RECYCLE.BIN" / "S-1-5-21").size(), 1u) << "the bin was entered";
    EXPECT_TRUE(FilesIn(m_start).empty());

    // A folder whose full path is over 300 characters, where the file dialog
    // cannot go: a drop takes it, the outputs beside its movie.
    const std::string deep = MakeDeepFolder(m_folder, 300);
    const fs::path deepFolder(WidePath(deep));
    ASSERT_TRUE(fs::copy_file(clip.Path, deepFolder / L"P1.MOV"));
    const DragResult deepDrop = DragFilesOnto(korvex.Dialog(), {Widen(deep)});
    ASSERT_EQ(deepDrop.Outcome, DRAGDROP_S_DROP);
    // The status still reads "Done" from the run before: the last picture
    // tells that this run came.
    const fs::path last = deepFolder / Widen(PictureName("P1", clip.Frames.size() - 1));
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(last) && korvex.Status() == "Done" && korvex.StartEnabled(); }));
    // Named and sized as expected, seen through the file layer (the tests'
    // own readers and the C++ library's listing take no verbatim path).
    std::map<std::string, std::uint64_t> made;
    for (const FolderEntry& entry : FolderEntries(deep)) {
        made[entry.Name] = FileSizeOf(JoinPath(deep, entry.Name)).value_or(0);
    }
    std::map<std::string, std::uint64_t> sizes = {{"P1.MOV", fs::file_size(clip.Path)}};
    for (const auto& [name, bytes] : OutputsOf("P1", {&clip}, true, true)) {
        sizes[name] = bytes.size();
    }
    EXPECT_EQ(made, sizes);

    // During a run the window takes no drop: the long movie's run goes on
    // alone, and nothing of the dropped one is made.
    ASSERT_NO_FATAL_FAILURE(CopyMovie(longMovie, "long.mov"));
    ASSERT_NO_FATAL_FAILURE(CopyMovie(clip, "late.mov"));
    ASSERT_NO_FATAL_FAILURE(ChoosePath(m_movies / "long.mov"));
    ASSERT_TRUE(WaitUntil([&] { return !korvex.StartEnabled(); }));
    const DragResult refused = DragFilesOnto(korvex.Dialog(), {(m_movies / "late.mov").wstring()});
    EXPECT_FALSE(refused.Outcome == DRAGDROP_S_DROP && refused.Effect != DROPEFFECT_NONE)
        << "a drop was taken during the run";
    ASSERT_TRUE(WaitUntil([&] { return korvex.Status() == "Done" && korvex.StartEnabled(); }));
    EXPECT_FALSE(fs::exists(m_movies / "late.jpg")) << "the drop during the run was taken";
}
