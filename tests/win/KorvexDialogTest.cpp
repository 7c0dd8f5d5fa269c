// Korvex.exe as the user meets it: started on its own, its windows found on
// screen, looked at and worked from outside (messages as the keyboard and the
// mouse would send them), then ended.
#include "KorvexPath.h"
#include "WindowSearch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Generous: Wine can take a while to bring up a program's first window.
constexpr DWORD kWaitMilliseconds = 60000;

// Korvex.exe, ended by force if a test leaves it running.
class Korvex {
  public:
    Korvex() {
        std::wstring commandLine = L"\"" + KorvexPath() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        m_started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &m_process) != 0;
        if (m_started) {
            WaitForInputIdle(m_process.hProcess, kWaitMilliseconds);
        }
    }
    ~Korvex() {
        if (m_started) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 1);
                WaitForSingleObject(m_process.hProcess, kWaitMilliseconds);
            }
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
    }
    Korvex(const Korvex&) = delete;
    Korvex& operator=(const Korvex&) = delete;

    bool Started() const { return m_started; }

    HWND WaitForWindow(const char* className, const std::string& caption,
                       HWND except = nullptr) const {
        return ::WaitForWindow(m_process.dwProcessId, className, caption, except);
    }

    // The program's exit code once it has ended, or STILL_ACTIVE.
    DWORD WaitForExit() const {
        WaitForSingleObject(m_process.hProcess, kWaitMilliseconds);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

    HWND FocusedWindow() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(m_process.dwThreadId, &info);
        return info.hwndFocus;
    }

  private:
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// A key pressed and released, as the keyboard would deliver it to window.
void PressKey(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

constexpr int kStart = IDOK;
constexpr int kProgress = 1000;
constexpr int kStatus = 1001;
constexpr int kGetPictures = 1002;
constexpr int kGetSound = 1003;

} // namespace

TEST(KorvexDialog, OpensWithItsControlsAndEndsOnEsc) {
    Korvex korvex;
    ASSERT_TRUE(korvex.Started());
    const HWND dialog = korvex.WaitForWindow("#32770", "Korvex");
    ASSERT_NE(dialog, nullptr) << "no dialog captioned Korvex appeared";

    const struct {
        int id;
        const char* className;
        const char* text;
    } controls[] = {
        {kStart, "Button", "Open *.mov file(s) of OLYMPUS FE-150"},
        {kProgress, "msctls_progress32", ""},
        {kStatus, "Edit", ""},
        {kGetPictures, "Button", "Get pictures"},
        {kGetSound, "Button", "Get sound"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        const HWND control = GetDlgItem(dialog, c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), c.className);
        EXPECT_EQ(TextOf(control), c.text);
        EXPECT_TRUE(IsWindowVisible(control));
    }
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kGetPictures), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kGetSound), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kProgress), PBM_GETPOS, 0, 0), 0);

    // The focus starts on the start button; Tab goes through the template order.
    EXPECT_EQ(korvex.FocusedWindow(), GetDlgItem(dialog, kStart));
    const int tabOrder[] = {kStatus, kGetPictures, kGetSound, kStart};
    HWND at = GetDlgItem(dialog, kStart);
    for (const int id : tabOrder) {
        at = GetNextDlgTabItem(dialog, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }

    // Centred on the screen: the template asks for no position of its own.
    RECT window{};
    GetWindowRect(dialog, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_NEAR((window.left + window.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2,
                1);
    EXPECT_NEAR((window.top + window.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2,
                1);

    PressKey(korvex.FocusedWindow(), VK_ESCAPE);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(KorvexDialog, RefusesToStartWithoutATaskInABoxCaptionedWithItsName) {
    Korvex korvex;
    ASSERT_TRUE(korvex.Started());
    const HWND dialog = korvex.WaitForWindow("#32770", "Korvex");
    ASSERT_NE(dialog, nullptr);

    // Untick "Get sound", then Enter on the check box: the default button's command.
    const HWND getSound = GetDlgItem(dialog, kGetSound);
    SendMessageW(getSound, BM_CLICK, 0, 0);
    ASSERT_EQ(SendMessageW(getSound, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    PressKey(getSound, VK_RETURN);

    const HWND box = korvex.WaitForWindow("#32770", "Korvex", dialog);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
    EXPECT_EQ(TextsOf(box), (std::vector<std::string>{"Choose task!", "OK"}));
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the box is not modal to the dialog";

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntilGone(box));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStart)));
    EXPECT_EQ(SendMessageW(getSound, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
}

TEST(KorvexDialog, AboutCommandShowsTheAboutBoxCentredOverTheDialog) {
    Korvex korvex;
    ASSERT_TRUE(korvex.Started());
    const HWND dialog = korvex.WaitForWindow("#32770", "Korvex");
    ASSERT_NE(dialog, nullptr);

    // The system menu's About item; the low four bits are the system's.
    PostMessageW(dialog, WM_SYSCOMMAND, 0x0010 | 0x3, 0);
    const HWND about = korvex.WaitForWindow("#32770", "About Korvex");
    ASSERT_NE(about, nullptr) << "no About box appeared";
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EXPECT_EQ(TextsOf(about), (std::vector<std::string>{"Korvex Version 1.0", "OK"}));
    // The icon control names its icon by ordinal: FFFF, then the id.
    const HWND icon = FindWindowExW(about, nullptr, L"Static", nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(IsIconStatic(icon));
    wchar_t reference[3] = {};
    GetWindowTextW(icon, reference, 3);
    EXPECT_EQ(reference[0], 0xFFFF);
    EXPECT_EQ(reference[1], 128);

    RECT outer{};
    GetWindowRect(dialog, &outer);
    RECT inner{};
    GetWindowRect(about, &inner);
    EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);

    PressKey(GetDlgItem(about, IDOK), VK_ESCAPE);
    ASSERT_TRUE(WaitUntilGone(about));
    EXPECT_TRUE(IsWindowEnabled(dialog));

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
}

namespace {

void AppendBigEndian(std::string& bytes, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A camera movie whose media payload holds two frames, each followed by sound.
std::string TwoFrameMovie(const std::string& payload) {
    std::string movie;
    AppendBigEndian(movie, 20, 4);  // preview atom: size 20
    movie += "pnot";                // preview atom: type
    movie += std::string(12, '\0'); // preview atom: date, version, type, index
    movie += std::string(74, '\0'); // first fixed block up to V
    AppendBigEndian(movie, 155, 2); // V = 155: no variable block
    movie += std::string(68, '\0'); // rest of the first fixed block
    movie += std::string(86, '\0'); // second fixed block
    movie += std::string(7, '\0');  // third fixed block
    AppendBigEndian(movie, static_cast<std::uint32_t>(payload.size() + 8), 4); // media atom size
    movie += "mdat";                                                           // media atom type
    return movie + payload;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(KorvexDialog, TakesAMovieChosenInTheFileDialogApartBesideIt) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("korvex-run-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string frame1("\xFF\xD8\xFF\xE0"
                             "frame1\xFF\xD9",
                             12);
    const std::string frame2("\xFF\xD8\xFF\xDB"
                             "frame2\xFF\xD9",
                             12);
    std::ofstream(folder / "P1010001.MOV", std::ios::binary)
        << TwoFrameMovie(frame1 + "sound1" + frame2 + "sound2");

    // Started in another folder: the outputs must still land beside the movie.
    Korvex korvex;
    ASSERT_TRUE(korvex.Started());
    const HWND dialog = korvex.WaitForWindow("#32770", "Korvex");
    ASSERT_NE(dialog, nullptr);
    SendMessageW(GetDlgItem(dialog, kGetPictures), BM_CLICK, 0, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    const HWND open = korvex.WaitForWindow("#32770", "Open", dialog);
    ASSERT_NE(open, nullptr) << "no open-file dialog appeared";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStart)));
    // The file name box of the Explorer-style dialog, then its Open button.
    const HWND name = GetDlgItem(open, cmb13);
    ASSERT_NE(name, nullptr);
    const std::wstring path = (folder / "P1010001.MOV").wstring();
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntilGone(open));

    const HWND status = GetDlgItem(dialog, kStatus);
    for (int waited = 0; waited < 60000 && TextOf(status) != "Done"; waited += 50) {
        Sleep(50);
    }
    EXPECT_EQ(TextOf(status), "Done");
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kProgress), PBM_GETPOS, 0, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStart)));

    EXPECT_EQ(ReadFile(folder / "P1010001.jpg"), frame1);
    EXPECT_EQ(ReadFile(folder / "P1010001_1.jpg"), frame2);
    EXPECT_EQ(ReadFile(folder / "P1010001.raw"), "sound1sound2");

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
    fs::remove_all(folder);
}
