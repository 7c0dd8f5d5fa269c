#include "String.h"

#include "WinApp.h"
#include "framework/WideText.h"

BOOL CString::LoadString(UINT id) {
    // With a zero buffer size the call hands out the resource's own text,
    // which is not terminated, and its length.
    const wchar_t* text = nullptr;
    const int length =
        ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        m_text.clear();
        return FALSE;
    }
    m_text = Narrow(std::wstring(text, static_cast<std::size_t>(length)));
    return TRUE;
}
