#pragma once

#include <windows.h>

class CWnd;

// The window that owns a dialog or box of the program while it is shown:
// parent's window when parent is given and has one, otherwise the
// application's main window, unless that is shown itself. Null when there is
// none, or when the window found is no longer a window (a main window that
// has closed).
HWND OwnerWindow(const CWnd* parent, const CWnd* shown = nullptr);
