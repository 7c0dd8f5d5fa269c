#pragma once

#include "String.h"
#include "Wnd.h"

#include <windows.h>

// One exchange between a dialog's members and its controls.
class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate; // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
};

// Each does nothing when the dialog has no control with id.

// Attaches control to the dialog's control id (on the first exchange, and again
// whenever the dialog has been made anew).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The control's whole text.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// A check box: 0 unticked, 1 ticked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
