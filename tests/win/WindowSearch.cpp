#include "WindowSearch.h"

#include "framework/WideText.h"

#include <algorithm>

#include <commctrl.h>

namespace {

// Generous: Wine can take a while to bring up a program's first window.
constexpr DWORD kWaitMilliseconds = 60000;
constexpr DWORD kPollMilliseconds = 50;

} // namespace

std::string TextOf(HWND window) {
    // Asked of the window itself: GetWindowText gives only the caption of
    // another process's windows, never the text of its controls. The text may
    // grow between two questions, as the status does from frame to frame, so
    // it is asked again with more room while the answer fills the room; and a
    // program that stops answering gives an empty text, not a test that hangs.
    const auto ask = [window](UINT message, WPARAM wParam, LPARAM lParam) -> std::size_t {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kWaitMilliseconds,
                                &answer) == 0) {
            return 0;
        }
        return static_cast<std::size_t>(answer);
    };
    std::size_t room = ask(WM_GETTEXTLENGTH, 0, 0) + 64;
    for (;;) {
        std::wstring text(room, L'\0');
        const std::size_t copied = ask(WM_GETTEXT, room, reinterpret_cast<LPARAM>(text.data()));
        if (copied + 1 < room) {
            text.resize(copied);
            return Narrow(text);
        }
        room *= 2;
    }
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Narrow(name);
}

bool IsIconStatic(HWND window) {
    return ClassOf(window) == "Static" &&
           (GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

std::vector<std::string> TextsOf(HWND parent) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsIconStatic(child)) {
            continue; // its text is the icon's resource ordinal
        }
        if (std::string text = TextOf(child); !text.empty()) {
            texts.push_back(text);
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<HWND> WindowsOf(DWORD processId, const char* className, const std::string& caption) {
    struct Search {
        DWORD ProcessId;
        std::string ClassName;
        std::string Caption;
        std::vector<HWND> Found;
    } search{processId, className, caption, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.ProcessId && IsWindowVisible(window) && ClassOf(window) == s.ClassName &&
                TextOf(window) == s.Caption) {
                s.Found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND WaitForWindow(DWORD processId, const char* className, const std::string& caption,
                   HWND except) {
    for (DWORD waited = 0; waited < kWaitMilliseconds; waited += kPollMilliseconds) {
        for (HWND window : WindowsOf(processId, className, caption)) {
            if (window != except) {
                return window;
            }
        }
        Sleep(kPollMilliseconds);
    }
    return nullptr;
}

bool WaitUntilGone(HWND window) {
    for (DWORD waited = 0; waited < kWaitMilliseconds; waited += kPollMilliseconds) {
        if (!IsWindow(window) || !IsWindowVisible(window)) {
            return true;
        }
        Sleep(kPollMilliseconds);
    }
    return false;
}

std::optional<SIZE> IdealSizeOf(HWND button) {
    // The answer is written through a pointer, which must be the button's
    // process's own: the SIZE is put there and read back.
    DWORD processId = 0;
    GetWindowThreadProcessId(button, &processId);
    const HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return std::nullopt;
    }
    void* const remote = VirtualAllocEx(process, nullptr, sizeof(SIZE), MEM_COMMIT, PAGE_READWRITE);
    DWORD_PTR answer = 0;
    SIZE ideal{};
    const bool answered =
        remote != nullptr &&
        SendMessageTimeoutW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(remote),
                            SMTO_NORMAL, kWaitMilliseconds, &answer) != 0 &&
        answer != 0 && ReadProcessMemory(process, remote, &ideal, sizeof ideal, nullptr);
    if (remote != nullptr) {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return answered ? std::optional(ideal) : std::nullopt;
}
