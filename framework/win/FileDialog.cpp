#include "FileDialog.h"

#include "WideText.h"
#include "WinApp.h"

#include <algorithm>
#include <cwchar>

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_openFileDialog(openFileDialog), m_fileName(MAX_PATH, L'\0'), m_pParentWnd(parent) {
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (defaultExtension != nullptr) {
        m_defaultExtension = Widen(defaultExtension);
        if (!m_defaultExtension.empty() && m_defaultExtension.front() == L'.') {
            m_defaultExtension.erase(0, 1);
        }
        m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    }
    if (fileName != nullptr) {
        const std::wstring name = Widen(fileName);
        std::copy_n(name.begin(), std::min(name.size(), m_fileName.size() - 1), m_fileName.begin());
    }
    m_ofn.lpstrFile = m_fileName.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
    if (filter != nullptr) {
        m_filter = Widen(filter);
        std::replace(m_filter.begin(), m_filter.end(), L'|', L'\0');
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

INT_PTR CFileDialog::DoModal() {
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr) {
        if (const CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
            owner = app->m_pMainWnd->m_hWnd;
        }
    }
    m_ofn.hwndOwner = owner;
    m_ofn.hInstance = AfxGetResourceHandle();
    const BOOL chosen = m_openFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    if (!chosen) {
        return IDCANCEL;
    }
    if ((m_ofn.Flags & OFN_NOCHANGEDIR) == 0) {
        ChangeToChosenFolder();
    }
    return IDOK;
}

bool CFileDialog::IsMultipleSelection() const {
    // Explorer style: the folder and the names are separate strings, so the
    // character in front of the first name ends the folder.
    return (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.nFileOffset > 0 &&
           m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == L'\0';
}

void CFileDialog::ChangeToChosenFolder() const {
    if (m_ofn.lpstrFile == nullptr || m_ofn.nFileOffset == 0) {
        return;
    }
    std::wstring folder(m_ofn.lpstrFile, m_ofn.nFileOffset);
    folder = folder.c_str(); // the terminator of a multiple selection's folder
    if (!folder.empty()) {
        SetCurrentDirectoryW(folder.c_str());
    }
}

POSITION CFileDialog::GetStartPosition() const {
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == L'\0') {
        return nullptr;
    }
    return IsMultipleSelection() ? m_ofn.lpstrFile + m_ofn.nFileOffset : m_ofn.lpstrFile;
}

CString CFileDialog::GetNextPathName(POSITION& position) const {
    if (position == nullptr) {
        return {};
    }
    const std::wstring name = position;
    if (!IsMultipleSelection()) {
        position = nullptr;
        return Narrow(name);
    }
    const POSITION next = position + name.size() + 1;
    position = *next != L'\0' ? next : nullptr;
    std::wstring path = m_ofn.lpstrFile; // the folder
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
        path += L'\\';
    }
    return Narrow(path + name);
}
