#pragma once

#include <windows.h>

#include <string>

// Which icon another program's icon control shows, judged by the pixels on
// the screen: its icon handle means nothing in this process.

// Whether the control shows icon: every pixel that the icon covers fully is
// on the screen as drawn here. Polls until it is, or the deadline passes.
bool ShowsIcon(HWND iconControl, HICON icon, DWORD deadline);

// "warning", "stop", "information" or "question": the system icon that the
// control shows; "none" when it shows none of them within the deadline.
std::string SystemIconShown(HWND iconControl, DWORD deadline);
