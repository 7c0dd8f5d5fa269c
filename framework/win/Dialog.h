#pragma once

#include "Wnd.h"

// A modal dialog on a template of the program's resources.
//
// The dialog procedure is the boundary between the system and our handlers:
// every message reaches the handlers through the message map inside it, and
// no exception leaves it (see ExceptionBoundary.h). A handler that throws
// counts as having handled its message, and the dialog stays open.
class CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Shows the dialog and returns when it has ended: the result given to
    // EndDialog, or -1 when the dialog could not be created. The owner, the
    // parent or else the application's main window, is disabled meanwhile.
    virtual INT_PTR DoModal();
    // Ends the modal state; DoModal returns once the handler in hand returns.
    void EndDialog(int result);

  protected:
    // The first data exchange towards the controls. TRUE lets the system give
    // the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    // Reads the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // F1: the application's Help command.
    void OnHelpInfo();

    const MessageMap* GetMessageMap() const override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL HandleInitDialog();
    void EnableOwner();

    UINT m_templateId;
    CWnd* m_pParentWnd;
    HWND m_disabledOwner = nullptr;
};
