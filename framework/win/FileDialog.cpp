#include "FileDialog.h"

#include "ExceptionBoundary.h"
#include "OwnerWindow.h"
#include "WinApp.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <utility>

namespace {

// Characters that a multiple selection takes in the name buffer: the folder,
// each name, every one ended by a 0, and one more 0. Zero for a single name.
// The names are those of the file-name field, each standing in quotes.
std::size_t MultipleSelectionSize(HWND dialog) {
    const auto fieldSize = SendMessageW(dialog, CDM_GETSPEC, 0, 0);
    if (fieldSize <= 0) {
        return 0;
    }
    std::wstring field(static_cast<std::size_t>(fieldSize), L'\0');
    SendMessageW(dialog, CDM_GETSPEC, field.size(), reinterpret_cast<LPARAM>(field.data()));
    field.resize(std::wcslen(field.c_str()));

    std::size_t names = 0;
    std::size_t size = 1; // the 0 after the last name
    for (auto open = field.find(L'"'); open != std::wstring::npos;) {
        const auto close = field.find(L'"', open + 1);
        // An unclosed quote runs to the end, its terminator counted in.
        const auto end = close != std::wstring::npos ? close : field.size() + 1;
        size += end - open - 1 + 1;
        ++names;
        open = close != std::wstring::npos ? field.find(L'"', close + 1) : close;
    }
    if (names < 2) {
        return 0;
    }
    const auto folderSize = SendMessageW(dialog, CDM_GETFOLDERPATH, 0, 0);
    return static_cast<std::size_t>(folderSize > 0 ? folderSize : MAX_PATH) + size;
}

// Characters that the selection takes in the name buffer: a multiple
// selection's, or one name's full path and its 0, which may be longer than
// MAX_PATH (the system would refuse the selection with FNERR_BUFFERTOOSMALL).
std::size_t SelectionSize(HWND dialog) {
    if (const std::size_t multiple = MultipleSelectionSize(dialog); multiple != 0) {
        return multiple;
    }
    const auto path = SendMessageW(dialog, CDM_GETFILEPATH, 0, 0);
    return path > 0 ? static_cast<std::size_t>(path) + 1 : 0; // a 0 more, whether counted or not
}

// The object whose DoModal shows the dialog now, for its hook to pick up.
thread_local CFileDialog* t_showing = nullptr;

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_openFileDialog(openFileDialog), m_fileName(MAX_PATH, L'\0'), m_pParentWnd(parent) {
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = Hook;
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
    m_ofn.hwndOwner = OwnerWindow(m_pParentWnd);
    m_ofn.hInstance = AfxGetResourceHandle();
    CFileDialog* const outer = std::exchange(t_showing, this);
    const BOOL chosen = m_openFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    t_showing = outer;
    if (m_failure) {
        CallGuarded([this] { std::rethrow_exception(std::exchange(m_failure, nullptr)); });
        return IDCANCEL;
    }
    if (!chosen) {
        return IDCANCEL;
    }
    if ((m_ofn.Flags & OFN_NOCHANGEDIR) == 0) {
        ChangeToChosenFolder();
    }
    return IDOK;
}

// The Explorer-style hook: its dialog is a child of the file dialog, whose
// commands it watches.
UINT_PTR CALLBACK CFileDialog::Hook(HWND child, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) {
        return 0;
    }
    const HWND dialog = GetParent(child);
    if (t_showing == nullptr ||
        !SetWindowSubclass(dialog, WatchOpen, 0, reinterpret_cast<DWORD_PTR>(t_showing))) {
        // Unwatched, a long selection could run past the name buffer: the
        // dialog ends as cancelled before anything is chosen.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return 0;
}

// Wine's dialog copies a multiple selection into the name buffer without
// measuring it against nMaxFile, and Windows refuses any that does not fit:
// before the dialog takes the Open command, the buffer is made to hold the
// selection. When it cannot be, the selection is dropped as a cancel before
// anything is copied, and the failure waits for DoModal: nothing unwinds
// through the system's dialog, and its box comes when the dialog is gone.
LRESULT CALLBACK CFileDialog::WatchOpen(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        auto* const shown = reinterpret_cast<CFileDialog*>(self);
        try {
            shown->HoldSelection(dialog);
        } catch (...) {
            shown->m_failure = std::current_exception();
            return DefSubclassProc(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(dialog, WatchOpen, id);
    }
    return DefSubclassProc(dialog, message, wParam, lParam);
}

void CFileDialog::HoldSelection(HWND dialog) {
    const std::size_t size = SelectionSize(dialog);
    if (size <= m_ofn.nMaxFile) {
        return;
    }
    std::vector<wchar_t> larger(size, L'\0');
    m_fileName.swap(larger);
    // The system reads the buffer through this very block when it copies.
    m_ofn.lpstrFile = m_fileName.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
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
    return JoinPath(Narrow(m_ofn.lpstrFile), Narrow(name)); // the folder and the name
}
