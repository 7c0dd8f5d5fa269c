#pragma once

#include "framework/win/WinApp.h"

// The application: shows the main dialog modally and ends when it closes.
class CKorvexApp : public CWinApp {
  public:
    CKorvexApp();
    ~CKorvexApp() override;

    const MessageMap* GetMessageMap() const override;
    BOOL InitInstance() override;
};

extern CKorvexApp theApp;
