/*
 * Appends menu items, converting their text to UTF-16; for a separator the text is ignored.
 */
#include "Menu.h"

#include "framework/WideText.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
    if ((flags & MF_SEPARATOR) != 0) {
        return ::AppendMenuW(m_hMenu, flags, id, nullptr);
    }
    const std::wstring wide = Widen(text);
    return ::AppendMenuW(m_hMenu, flags, id, wide.c_str());
}
