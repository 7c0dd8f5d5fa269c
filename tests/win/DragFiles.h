#pragma once

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

// What became of a drag.
struct DragResult {
    HRESULT Outcome = E_FAIL; // DRAGDROP_S_DROP when the files were dropped
    DWORD Effect = DROPEFFECT_NONE;
};

// Drags files as Explorer drags them, an OLE drag of a CF_HDROP data object,
// from this process to the middle of target, and lets go there: the cursor is
// put over the window and the drag's source releases it at once. Runs OLE on
// the calling thread for the length of the drag.
DragResult DragFilesOnto(HWND target, const std::vector<std::wstring>& paths);
