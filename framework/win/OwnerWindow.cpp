/*
 * Chooses an owner window, trying parent before the main window.
 */
#include "OwnerWindow.h"

#include "WinApp.h"
#include "Wnd.h"

HWND OwnerWindow(const CWnd* parent, const CWnd* shown) {
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    if (owner == nullptr) {
        // Excluding shown keeps a main window from becoming its own owner.
        if (const CWinApp* app = AfxGetApp();
            app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != shown) {
            owner = app->m_pMainWnd->m_hWnd;
        }
    }
    return owner != nullptr && IsWindow(owner) ? owner : nullptr;
}
