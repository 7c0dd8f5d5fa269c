/*
 * Wraps a window handle: most methods forward to the Win32 call of the same name, with text
 * converted between UTF-8 and UTF-16. WindowProc sends WM_COMMAND through OnCommand and other
 * messages through the message map, and returns either a result or nothing. A handler that wants
 * the system's handling calls Default, directly or through OnSysCommand or OnPaint; this sets
 * m_defaultWanted, which WindowProc reads once the handler has returned.
 */
#include "Wnd.h"

#include "DataExchange.h"
#include "WinApp.h"
#include "framework/WideText.h"

#include <utility>

CWnd::~CWnd() {
    // Keeps code that goes through the application's main window, such as OwnerWindow, from
    // reading a destroyed object.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

CWnd* CWnd::GetDlgItem(int id) {
    const HWND item = ::GetDlgItem(m_hWnd, id);
    if (item == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CWnd>& wrapper = m_items[id];
    if (!wrapper) {
        wrapper = std::make_unique<CWnd>();
    }
    // Set on each call, so a wrapper handed out earlier for this id follows a control that was
    // created again. The wrapper lives as long as this object.
    wrapper->m_hWnd = item;
    return wrapper.get();
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(::SendMessageW(
        m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    // There is one menu object per window, so a later call changes what an earlier returned
    // pointer refers to.
    m_systemMenu.m_hMenu = ::GetSystemMenu(m_hWnd, revert);
    return m_systemMenu.m_hMenu != nullptr ? &m_systemMenu : nullptr;
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(RECT* rect) const {
    ::GetClientRect(m_hWnd, rect);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

std::string CWnd::GetWindowText() const {
    const int length = GetWindowTextLengthW(m_hWnd);
    if (length <= 0) {
        return {};
    }
    // One character more for the terminator that GetWindowTextW writes. The length asked for
    // beforehand can exceed the real one, so the text is then cut to the count copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return Narrow(text);
}

void CWnd::SetWindowText(const std::string& text) {
    ::SetWindowTextW(m_hWnd, Widen(text).c_str());
}

void CWnd::CenterWindow() {
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT area = monitor.rcWork;
    RECT around = area;
    if (owner != nullptr && IsWindowVisible(owner) && !::IsIconic(owner)) {
        GetWindowRect(owner, &around);
    }
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    LONG x = (around.left + around.right) / 2 - width / 2;
    LONG y = (around.top + around.bottom) / 2 - height / 2;
    // The right and bottom edges are corrected before the left and top, so a window larger than
    // the work area keeps its top left corner visible. With an area from 0 to 1000 and a width of
    // 1200, x becomes -200 here and then 0.
    if (x + width > area.right) {
        x = area.right - width;
    }
    if (x < area.left) {
        x = area.left;
    }
    if (y + height > area.bottom) {
        y = area.bottom - height;
    }
    if (y < area.top) {
        y = area.top;
    }
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

bool CWnd::OnCommand(UINT id, UINT code) {
    if (OnCmdMsg(id, code)) {
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code);
}

std::optional<LRESULT> CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers run nested message loops (boxes, dialogs, the batch's pump), so
    // the request for default handling belongs to the message in hand only.
    struct Restore {
        bool& flag;
        bool outer;
        // Puts the outer message's flag back on every way out, a throwing handler included. The
        // initialiser below binds the reference first, then saves the old value and clears the
        // flag.
        ~Restore() { flag = outer; }
    } restore{m_defaultWanted, std::exchange(m_defaultWanted, false)};
    std::optional<LRESULT> result;
    if (message == WM_COMMAND) {
        if (OnCommand(LOWORD(wParam), HIWORD(wParam))) {
            result = 0;
        }
    } else if (const MessageMapEntry* entry = FindEntry(message, 0, 0)) {
        // The type held in the entry decides how wParam and lParam are unpacked and whether the
        // handler supplies the result; the others give 0, meaning handled.
        if (const auto* handler = std::get_if<VoidHandler>(&entry->Handler)) {
            (this->**handler)();
            result = 0;
        } else if (const auto* sysCommand = std::get_if<SysCommandHandler>(&entry->Handler)) {
            (this->**sysCommand)(static_cast<UINT>(wParam), lParam);
            result = 0;
        } else if (const auto* cursor = std::get_if<CursorHandler>(&entry->Handler)) {
            result = reinterpret_cast<LRESULT>((this->**cursor)());
        } else if (const auto* drop = std::get_if<DropHandler>(&entry->Handler)) {
            (this->**drop)(reinterpret_cast<HDROP>(wParam));
            result = 0;
        }
    }
    // Checked before restore is destroyed, so the flag is still this message's own. The handler
    // has already run by now; only its result is dropped, which tells the caller to apply the
    // default handling.
    if (m_defaultWanted) {
        result.reset();
    }
    return result;
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

void CWnd::Default() {
    m_defaultWanted = true;
}
