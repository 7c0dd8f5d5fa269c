#include "DataExchange.h"

namespace {

HWND Control(const CDataExchange* pDX, int id) {
    return ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
}

} // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (const HWND item = Control(pDX, id); item != nullptr) {
        control.m_hWnd = item;
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    CWnd control;
    control.m_hWnd = Control(pDX, id);
    if (control.m_hWnd == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = control.GetWindowText();
        return;
    }
    // Set only when it differs: the batch writes the status on every frame,
    // and an unchanged field should not flicker.
    if (control.GetWindowText() != value.Str()) {
        control.SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value) {
    const HWND item = Control(pDX, id);
    if (item == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<BOOL>(SendMessageW(item, BM_GETCHECK, 0, 0));
    } else {
        SendMessageW(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}
