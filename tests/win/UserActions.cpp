/*
 * Waits for, asks and operates windows of another program. Ask waits a limited time for an answer,
 * while Click, PressKey and Type post their input and return before it has any effect, so a caller
 * that needs the effect polls for it with WaitUntil.
 */
#include "UserActions.h"

namespace {

constexpr DWORD kPollMilliseconds = 10;

} // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD deadline) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Tested before the clock, so that even a deadline of 0 gives the condition one try.
        if (condition()) {
            return true;
        }
        if (GetTickCount64() - start > deadline) {
            return false;
        }
        Sleep(kPollMilliseconds);
    }
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT fallback) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kDeadlineMilliseconds,
                            &answer) == 0) {
        return fallback;
    }
    return static_cast<LRESULT>(answer);
}

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

void Click(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void PressKey(HWND focused, UINT virtualKey) {
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // Repeat count 1 in the low word, scan code from bit 16: Enter, scan code 0x1C, gives
    // 0x001C0001 down and 0xC01C0001 up.
    const auto down = static_cast<LPARAM>(1u | scanCode << 16);
    const auto up = static_cast<LPARAM>(down | 0xC0000000u); // was down, is going up
    PostMessageW(focused, WM_KEYDOWN, virtualKey, down);
    PostMessageW(focused, WM_KEYUP, virtualKey, up);
}

void Type(HWND field, const std::wstring& text) {
    for (const wchar_t c : text) {
        PostMessageW(field, WM_CHAR, c, 1);
    }
}
