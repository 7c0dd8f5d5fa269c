/*
 * Fills in the icon, caption and owner of a message box before showing it.
 */
#include "MessageBox.h"

#include "OwnerWindow.h"
#include "WinApp.h"
#include "framework/WideText.h"

int AfxMessageBox(const std::string& text, UINT type) {
    if ((type & MB_ICONMASK) == 0) {
        type |= MB_ICONEXCLAMATION;
    }
    const CWinApp* app = AfxGetApp();
    // Without an application object the caption is empty.
    const std::string caption = app != nullptr ? app->GetAppName() : std::string();
    return MessageBoxW(OwnerWindow(nullptr), Widen(text).c_str(), Widen(caption).c_str(), type);
}
