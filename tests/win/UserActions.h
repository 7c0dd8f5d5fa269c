#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What a person does to another program's windows, in window messages, and
// the waiting in between. What they see is in WindowSearch.h.

// Long enough for a slow, loaded machine; a test that runs into it has failed.
constexpr DWORD kDeadlineMilliseconds = 60000;

// Polls condition until it holds (true) or the deadline passes (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD deadline = kDeadlineMilliseconds);

// Sends message to a window of another thread and returns its answer, or
// fallback when that thread does not take messages within the deadline.
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, LRESULT fallback = 0);

// The window's children, in the order of the system's list.
std::vector<HWND> ChildrenOf(HWND parent);

// Input is posted, never sent: what it sets off may run a modal loop, and the
// one who pressed does not wait for it.
void Click(HWND button);
// A key going down and up again on the window that has the keyboard focus.
void PressKey(HWND focused, UINT virtualKey);
// Each character typed into an edit field, as WM_CHAR.
void Type(HWND field, const std::wstring& text);
