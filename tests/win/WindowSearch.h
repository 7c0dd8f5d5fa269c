#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Looking at windows from outside, as a user sees them. Texts are UTF-8.

// The window's text, also of a control of another process.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);
bool IsIconStatic(HWND window);
// The non-empty texts of a window's children, sorted, icons left out.
std::vector<std::string> TextsOf(HWND parent);
// The visible top-level windows of a process with the class and caption.
std::vector<HWND> WindowsOf(DWORD processId, const char* className, const std::string& caption);

// The size a button of another process asks for to show its text whole
// (BCM_GETIDEALSIZE, answered by common controls 6 alone); nothing from any
// other button.
std::optional<SIZE> IdealSizeOf(HWND button);

// Waits, up to a minute, for a window of the process with class and caption,
// other than except; null when none comes.
HWND WaitForWindow(DWORD processId, const char* className, const std::string& caption,
                   HWND except = nullptr);
// Waits, up to a minute, until window is gone or hidden.
bool WaitUntilGone(HWND window);
