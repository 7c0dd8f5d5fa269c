#pragma once

#include "String.h"
#include "Wnd.h"

#include <windows.h>

#include <commdlg.h>

#include <exception>
#include <string>
#include <vector>

// Where GetNextPathName takes the next name from; null when none is left.
using POSITION = const wchar_t*;

// The common open (or save) file dialog, Explorer style.
//
// m_ofn may be changed between construction and DoModal, above all to install
// a larger name buffer (lpstrFile, nMaxFile) for a multiple selection. Its
// hook (OFN_ENABLEHOOK, lpfnHook) is the framework's: when Open is pressed on
// a selection that needs more than nMaxFile characters, it gives the dialog a
// name buffer of the object's own that holds it, and m_ofn names that buffer
// from then on. The result is read through m_ofn (GetStartPosition,
// GetNextPathName), never through a buffer installed beforehand.
class CFileDialog {
  public:
    // defaultExtension: appended to a typed name without extension; a leading
    // "." is dropped, as the system wants the extension alone. filter: pairs of
    // description and pattern, each followed by "|", the whole ended by "|".
    // parent: the owner; when null, the application's main window.
    explicit CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
                         const char* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const char* filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when names were chosen, IDCANCEL when the user cancelled or the
    // dialog failed. After IDOK without OFN_NOCHANGEDIR the current directory
    // is the chosen folder, on every system. When no memory can be had for a
    // name buffer that holds the selection, the dialog ends as cancelled
    // before anything is copied, and the "Out of memory." box comes before
    // DoModal returns.
    virtual INT_PTR DoModal();

    // The first chosen name of the result.
    POSITION GetStartPosition() const;
    // The full path of the name at position, which moves on to the next name
    // (null after the last one). A multiple selection yields the folder, a
    // backslash unless the folder ends in one or in "/", and the name.
    CString GetNextPathName(POSITION& position) const;

    OPENFILENAMEW m_ofn{};

  private:
    static UINT_PTR CALLBACK Hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WatchOpen(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
    // Makes the name buffer hold the selection in the dialog's file-name
    // field, replacing it by a larger one when it is too small. Throws when
    // the selection cannot be measured or the buffer cannot be had; m_ofn is
    // unchanged then.
    void HoldSelection(HWND dialog);
    // True when the result holds a folder and names, not one full path.
    bool IsMultipleSelection() const;
    void ChangeToChosenFolder() const;

    BOOL m_openFileDialog;
    std::wstring m_defaultExtension;
    std::wstring m_filter;
    // The object's own name buffer: MAX_PATH characters, or as many as the
    // last selection that did not fit needed (many names, or one long path).
    std::vector<wchar_t> m_fileName;
    CWnd* m_pParentWnd;
    // What kept the name buffer from holding a selection, shown by DoModal.
    std::exception_ptr m_failure;
};
