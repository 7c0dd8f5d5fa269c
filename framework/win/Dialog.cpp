#include "Dialog.h"

#include "ExceptionBoundary.h"
#include "OwnerWindow.h"
#include "WinApp.h"

#include <cstring>
#include <utility>

namespace {

// What the centring rule needs of a dialog template: its position and style.
struct TemplatePlacement {
    bool Found = false;
    short X = 0;
    short Y = 0;
    DWORD Style = 0;
};

template <class T> T ReadAt(const unsigned char* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

TemplatePlacement ReadPlacement(UINT templateId) {
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (resource == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, resource);
    if (bytes == nullptr || size < 26) {
        return {};
    }
    TemplatePlacement placement;
    placement.Found = true;
    if (ReadAt<WORD>(bytes, 0) == 1 && ReadAt<WORD>(bytes, 2) == 0xFFFF) {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style,
        // item count, then x and y.
        placement.Style = ReadAt<DWORD>(bytes, 12);
        placement.X = ReadAt<short>(bytes, 18);
        placement.Y = ReadAt<short>(bytes, 20);
    } else {
        // DLGTEMPLATE: style, extended style, item count, then x and y.
        placement.Style = ReadAt<DWORD>(bytes, 0);
        placement.X = ReadAt<short>(bytes, 10);
        placement.Y = ReadAt<short>(bytes, 12);
    }
    return placement;
}

// Dialog procedure results that the system takes as they are, not from
// DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

const MessageMap* CDialog::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapCommand(IDOK, &CDialog::OnOK),
        MapCommand(IDCANCEL, &CDialog::OnCancel),
        MapMessage(WM_HELP, &CDialog::OnHelpInfo),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

INT_PTR CDialog::DoModal() {
    const HWND owner = OwnerWindow(m_pParentWnd, this);
    // Disabled before the dialog is made, so that the dialog sees a disabled
    // owner while it initialises (the centring rule asks for that).
    if (owner != nullptr && IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        m_disabledOwner = owner;
    }
    const INT_PTR result = DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_templateId),
                                           owner, DialogProc, reinterpret_cast<LPARAM>(this));
    EnableOwner();
    return result;
}

void CDialog::EndDialog(int result) {
    // Re-enabled before the dialog goes, so that activation returns to it.
    EnableOwner();
    ::EndDialog(m_hWnd, result);
}

void CDialog::EnableOwner() {
    if (m_disabledOwner != nullptr) {
        ::EnableWindow(std::exchange(m_disabledOwner, nullptr), TRUE);
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnHelpInfo() {
    OnCommand(ID_HELP, 0);
}

BOOL CDialog::HandleInitDialog() {
    RECT before{};
    GetWindowRect(m_hWnd, &before);
    const BOOL result = OnInitDialog();
    RECT after{};
    GetWindowRect(m_hWnd, &after);

    // A template at 0, 0 that asks for no placement of its own is centred,
    // unless OnInitDialog moved the dialog or an enabled owner is in use.
    const TemplatePlacement placement = ReadPlacement(m_templateId);
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);
    if (placement.Found && placement.X == 0 && placement.Y == 0 &&
        (placement.Style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0 &&
        EqualRect(&before, &after) && (owner == nullptr || !IsWindowEnabled(owner))) {
        CenterWindow();
    }
    return result;
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::optional<LRESULT> result;
    const bool completed = CallGuarded([&] {
        if (message == WM_INITDIALOG) {
            result = HandleInitDialog();
        } else {
            result = WindowProc(message, wParam, lParam);
        }
    });
    if (!completed) {
        return TRUE; // reported; the message counts as handled
    }
    if (!result) {
        return FALSE;
    }
    if (ReturnsDirectly(message)) {
        return static_cast<INT_PTR>(*result);
    }
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, *result);
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        reinterpret_cast<CDialog*>(lParam)->m_hWnd = window;
    }
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dialog == nullptr) {
        // Messages before WM_INITDIALOG: the system's defaults serve them.
        return FALSE;
    }
    const INT_PTR result = dialog->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        dialog->m_hWnd = nullptr;
    }
    return result;
}
