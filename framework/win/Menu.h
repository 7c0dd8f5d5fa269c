#pragma once

#include <windows.h>

#include <string>

// A menu the window owns (its system menu); this object never destroys it.
class CMenu {
  public:
    HMENU m_hMenu = nullptr;

    // Appends an item: MF_SEPARATOR, or MF_STRING with a command id and text.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::string& text = {});
};
