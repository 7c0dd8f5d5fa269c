#include "MessageBox.h"

#include "WideText.h"
#include "WinApp.h"
#include "Wnd.h"

int AfxMessageBox(const std::string& text, UINT type) {
    if ((type & MB_ICONMASK) == 0) {
        type |= MB_ICONEXCLAMATION;
    }
    HWND owner = nullptr;
    std::string caption;
    if (const CWinApp* app = AfxGetApp()) {
        caption = app->GetAppName();
        if (app->m_pMainWnd != nullptr && IsWindow(app->m_pMainWnd->m_hWnd)) {
            owner = app->m_pMainWnd->m_hWnd;
        }
    }
    return MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), type);
}
