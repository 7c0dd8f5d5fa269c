#pragma once

#include "CmdTarget.h"
#include "Menu.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

class CDataExchange;

// A window of the program, or a control of one of its dialogs: m_hWnd plus the
// calls the dialogs make on it. The object never owns the window's lifetime.
class CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The child window with id, wrapped by an object this window keeps; null
    // when there is none.
    CWnd* GetDlgItem(int id);
    BOOL EnableWindow(BOOL enable = TRUE);
    // Sets the big or small icon; returns the previous one.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    // The window's system menu (revert FALSE), or null when it has none.
    CMenu* GetSystemMenu(BOOL revert);
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The window's text, UTF-8.
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    // Centres the window over its owner when that is visible, else on the
    // work area of its monitor, keeping it inside the work area.
    void CenterWindow();

    // Exchanges the members bound in DoDataExchange with the controls: TRUE
    // reads the controls, FALSE writes them. Always TRUE: nothing is validated.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Dispatches one message by the message map. Nothing when no entry binds
    // it or its handler asked for the system's default handling.
    std::optional<LRESULT> WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // A WM_COMMAND: the window's own map first, then the application's.
    virtual bool OnCommand(UINT id, UINT code);

    // The default handling of the system: for use by the handlers that take a
    // message over only in part.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    // Leaves the message in hand to the system's default handling.
    void Default();

  private:
    std::map<int, std::unique_ptr<CWnd>> m_items;
    CMenu m_systemMenu;
    bool m_defaultWanted = false;
};
