#pragma once

#include <windows.h>

#include <string>

// A message box of the program: captioned with the application's name, owned
// by the main window when it is open, and with the warning icon when type
// asks for no icon. Returns the button pressed (0 when the box could not be
// shown).
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
