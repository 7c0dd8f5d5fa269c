// Korvex.exe as the user meets it: started on its own, its main dialog found
// on screen and inspected from outside, then ended with the keyboard.
#include "framework/win/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Generous: Wine can take a while to bring up a program's first window.
constexpr DWORD kWaitMilliseconds = 60000;

std::wstring ProgramBesideUs(const wchar_t* name) {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + name;
}

std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return Narrow(text);
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Narrow(name);
}

// The non-empty texts of a window's children.
std::vector<std::string> TextsOf(HWND parent) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (std::string text = TextOf(child); !text.empty()) {
            texts.push_back(text);
        }
    }
    return texts;
}

// The visible top-level windows of a process with the given class.
std::vector<HWND> WindowsOf(DWORD processId, const char* className) {
    struct Search {
        DWORD ProcessId;
        std::string ClassName;
        std::vector<HWND> Found;
    } search{processId, className, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.ProcessId && IsWindowVisible(window) && ClassOf(window) == s.ClassName) {
                s.Found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Korvex.exe, ended by force if a test leaves it running.
class Korvex {
  public:
    Korvex() {
        std::wstring commandLine = L"\"" + ProgramBesideUs(L"Korvex.exe") + L"\"";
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

    // The first window of the class and caption, other than except, that
    // appears; null when none comes.
    HWND WaitForWindow(const char* className, const std::string& caption,
                       HWND except = nullptr) const {
        for (DWORD waited = 0; waited < kWaitMilliseconds; waited += 50) {
            for (HWND window : WindowsOf(m_process.dwProcessId, className)) {
                if (window != except && TextOf(window) == caption) {
                    return window;
                }
            }
            Sleep(50);
        }
        return nullptr;
    }

    bool WaitUntilGone(HWND window) const {
        for (DWORD waited = 0; waited < kWaitMilliseconds; waited += 50) {
            if (!IsWindow(window) || !IsWindowVisible(window)) {
                return true;
            }
            Sleep(50);
        }
        return false;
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
    std::vector<std::string> texts = TextsOf(box);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Choose task!", "OK"}));
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the box is not modal to the dialog";

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(korvex.WaitUntilGone(box));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStart)));
    EXPECT_EQ(SendMessageW(getSound, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(korvex.WaitForExit(), 0u);
}
