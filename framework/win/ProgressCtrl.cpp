/*
 * Moves the progress bar by sending it PBM_SETPOS synchronously.
 */
#include "ProgressCtrl.h"

#include <commctrl.h>

int CProgressCtrl::SetPos(int position) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0));
}
