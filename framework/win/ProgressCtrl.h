#pragma once

#include "Wnd.h"

// The common-controls progress bar ("msctls_progress32").
class CProgressCtrl : public CWnd {
  public:
    // Returns the previous position.
    int SetPos(int position);
};
