#include "app/KorvexApp.h"

#include "app/KorvexDlg.h"

#include <commctrl.h>

CKorvexApp theApp;

CKorvexApp::CKorvexApp() = default;

CKorvexApp::~CKorvexApp() = default;

const MessageMap* CKorvexApp::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapCommand(ID_HELP, &CWinApp::OnHelp),
    };
    static const MessageMap map{CWinApp::GetMessageMap(), entries};
    return &map;
}

BOOL CKorvexApp::InitInstance() {
    // The main dialog's progress bar is a common control.
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    CKorvexDlg dlg;
    m_pMainWnd = &dlg;
    [[maybe_unused]] const INT_PTR response = dlg.DoModal();

    // The dialog has closed: end the program rather than run a message loop.
    return FALSE;
}
