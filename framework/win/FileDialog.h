#pragma once

#include "String.h"
#include "Wnd.h"

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

// Where GetNextPathName takes the next name from; null when none is left.
using POSITION = const wchar_t*;

// The common open (or save) file dialog, Explorer style.
//
// m_ofn may be changed between construction and DoModal, above all to install
// a larger name buffer (lpstrFile, nMaxFile) for a multiple selection.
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
    // dialog failed (a selection too long for the name buffer, for one).
    // Without OFN_NOCHANGEDIR the current directory is then the chosen folder,
    // on every system.
    virtual INT_PTR DoModal();

    // The first chosen name of the result.
    POSITION GetStartPosition() const;
    // The full path of the name at position, which moves on to the next name
    // (null after the last one). A multiple selection yields the folder, a
    // backslash unless the folder ends in one or in "/", and the name.
    CString GetNextPathName(POSITION& position) const;

    OPENFILENAMEW m_ofn{};

  private:
    // True when the result holds a folder and names, not one full path.
    bool IsMultipleSelection() const;
    void ChangeToChosenFolder() const;

    BOOL m_openFileDialog;
    std::wstring m_defaultExtension;
    std::wstring m_filter;
    std::vector<wchar_t> m_fileName;
    CWnd* m_pParentWnd;
};
