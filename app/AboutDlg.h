#pragma once

#include "framework/win/Dialog.h"

// The About box: the icon, "Korvex Version 1.0" and OK.
class CAboutDlg : public CDialog {
  public:
    CAboutDlg();
    ~CAboutDlg() override;

  protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
};
