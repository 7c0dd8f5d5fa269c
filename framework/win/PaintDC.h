#pragma once

#include "Wnd.h"

// A paint context for WM_PAINT: BeginPaint on construction, EndPaint on
// destruction.
class CPaintDC {
  public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);

    HDC m_hDC;
    PAINTSTRUCT m_ps{};

  private:
    HWND m_hWnd;
};
