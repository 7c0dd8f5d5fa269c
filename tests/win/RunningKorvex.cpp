/*
 * Starts Korvex.exe inside a job, finds its main dialog and then reads its windows from outside
 * through handles and window messages. The constructor fills the process handles and the main
 * dialog's handle, which the readers and waits build on; the dialog's handle stays null when the
 * program fails to start or shows none in time. FileDialogView works on a dialog handle given to
 * it: Enter and Paste each fill the name field and end in Open, which presses the button only once
 * the field shows the text.
 */
#include "RunningKorvex.h"

#include "WindowSearch.h"

#include "framework/WideText.h"

#include <commctrl.h>

#include <vector>

namespace {

// Ids of the Explorer-style open-file dialog's controls.
constexpr int kFileNameCombo = 1148; // cmb13
constexpr int kFolderCombo = 1137;   // cmb2, "Look in"

// Visible top-level windows of a process.
std::vector<HWND> TopWindowsOf(DWORD processId) {
    // EnumWindows takes a plain function pointer, so the lambda can capture nothing; the process
    // id and the results travel through its LPARAM instead.
    struct Search {
        DWORD ProcessId;
        std::vector<HWND> Found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.ProcessId && IsWindowVisible(window)) {
                s.Found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace

BoxView ReadBox(HWND box) {
    BoxView view;
    view.Caption = TextOf(box);
    view.Owner = GetWindow(box, GW_OWNER);
    for (HWND child : ChildrenOf(box)) {
        if (!IsWindowVisible(child)) {
            continue;
        }
        // Asked before the plain class test, since an icon control is a Static too and its text
        // would otherwise end up in Text.
        if (IsIconStatic(child)) {
            view.IconControl = child;
        } else if (ClassOf(child) == "Button") {
            view.Buttons.push_back(TextOf(child));
        } else if (ClassOf(child) == "Static") {
            view.Text += TextOf(child);
        }
    }
    return view;
}

RunningKorvex::RunningKorvex(const std::filesystem::path& currentFolder) {
    // In a job that ends it when the job's last handle closes: also when this
    // program ends without its destructors, killed by a test runner's timeout.
    // Only Korvex.exe is in the job, not what it starts: Wine starts the
    // desktop's own process from the first program that needs a window, and
    // that one must outlive this Korvex.exe.
    m_job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // The quotes keep a path with spaces in one piece. The string is a local, writable one because
    // CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + KorvexPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Created suspended so that it joins the job before it runs any code; if it ran first, it
    // could outlive this program in the gap between the two calls.
    m_started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, currentFolder.c_str(), &startup, &m_process) != 0;
    if (!m_started) {
        return;
    }
    AssignProcessToJobObject(m_job, m_process.hProcess);
    ResumeThread(m_process.hThread);

    // The main dialog is the program's one window without an owner.
    WaitUntil([&] {
        // A timeout of 0 only looks: WAIT_TIMEOUT means that it still runs. Without this test, a
        // program that ends early would cost the full deadline.
        if (WaitForSingleObject(m_process.hProcess, 0) != WAIT_TIMEOUT) {
            return true; // ended without one
        }
        for (HWND window : TopWindowsOf(m_process.dwProcessId)) {
            if (ClassOf(window) == "#32770" && GetWindow(window, GW_OWNER) == nullptr) {
                m_dialog = window;
                return true;
            }
        }
        return false;
    });
}

RunningKorvex::~RunningKorvex() {
    if (m_started) {
        // TerminateProcess returns before the process is gone, so the wait follows it; the handles
        // must stay open until then.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 1);
            WaitForSingleObject(m_process.hProcess, kDeadlineMilliseconds);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    if (m_job != nullptr) {
        CloseHandle(m_job);
    }
}

std::string RunningKorvex::Status() const {
    return TextOf(Control(IDC_STATUS));
}

int RunningKorvex::Progress() const {
    // The fallback of -1 tells a program that did not answer from a bar that stands at 0.
    return static_cast<int>(Ask(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0, -1));
}

bool RunningKorvex::Ticked(int checkBox) const {
    return Ask(Control(checkBox), BM_GETCHECK) == BST_CHECKED;
}

bool RunningKorvex::StartEnabled() const {
    return IsWindowEnabled(Control(kStartButton)) != 0;
}

HWND RunningKorvex::Focused() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus would see only windows of the calling thread's own queue. The thread asked here is
    // the program's first, so focus in a window of another thread is not found.
    if (!GetGUIThreadInfo(m_process.dwThreadId, &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

int RunningKorvex::FocusedId() const {
    const HWND focused = Focused();
    // Ids are unique only within one dialog: an OK button focused in a message box also has the id
    // IDOK, and without the parent test it would pass for the start button.
    return focused != nullptr && GetParent(focused) == m_dialog ? GetDlgCtrlID(focused) : 0;
}

std::vector<HWND> RunningKorvex::OtherWindows() const {
    std::vector<HWND> others;
    for (HWND window : TopWindowsOf(m_process.dwProcessId)) {
        if (window != m_dialog) {
            others.push_back(window);
        }
    }
    return others;
}

HWND RunningKorvex::WaitForWindow(const std::string& caption) const {
    // The leading :: picks the free function; the bare name would find this member. The main
    // dialog is excepted because a box may carry the same caption.
    return ::WaitForWindow(m_process.dwProcessId, "#32770", caption, m_dialog);
}

HWND RunningKorvex::WaitForFileDialog() const {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND window : OtherWindows()) {
            // Known by its control, not its caption, which depends on the system's language.
            if (GetDlgItem(window, kFileNameCombo) != nullptr) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool RunningKorvex::Settle() const {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(m_dialog, WM_NULL, 0, 0, SMTO_NORMAL, kDeadlineMilliseconds,
                               &ignored) != 0;
}

DWORD RunningKorvex::WaitForExit() const {
    if (!m_started) {
        return STILL_ACTIVE;
    }
    WaitForSingleObject(m_process.hProcess, kDeadlineMilliseconds);
    DWORD code = STILL_ACTIVE;
    // At the deadline the process has no exit code yet, and this call itself gives STILL_ACTIVE.
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

HWND FileDialogView::NameField() const {
    // Explorer style: an edit field inside the file-name combo box.
    const HWND combo = GetDlgItem(m_dialog, kFileNameCombo);
    // Goes down from the combo box through first children until it meets an Edit; a window without
    // children ends the search with null.
    for (HWND at = combo; at != nullptr;) {
        if (ClassOf(at) == "Edit") {
            return at;
        }
        const std::vector<HWND> children = ChildrenOf(at);
        at = children.empty() ? nullptr : children.front();
    }
    return nullptr;
}

bool FileDialogView::Enter(const std::wstring& text) const {
    const HWND field = NameField();
    if (field == nullptr) {
        return false;
    }
    // Select all and type over it, as a person replaces what the field holds.
    PostMessageW(field, EM_SETSEL, 0, -1);
    // Posted like the selection before it and the characters after it, so that the field handles
    // them in that order. A sent message could overtake the posted ones.
    PostMessageW(field, WM_CLEAR, 0, 0);
    Type(field, text);
    return Open(field, text);
}

bool FileDialogView::Paste(const std::wstring& text) const {
    const HWND field = NameField();
    if (field == nullptr) {
        return false;
    }
    // Sent, not posted: for a sent WM_SETTEXT the system carries the string over to the other
    // process, and the text stays alive until the call returns.
    Ask(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return Open(field, text);
}

bool FileDialogView::Open(HWND field, const std::wstring& text) const {
    // Posted characters arrive after Type has returned; pressing Open at once could act on half a
    // name.
    if (!WaitUntil([&] { return TextOf(field) == Narrow(text); })) {
        return false;
    }
    Click(GetDlgItem(m_dialog, IDOK));
    return true;
}

bool FileDialogView::GoTo(const std::filesystem::path& folder) const {
    if (!Enter(folder.wstring())) {
        return false;
    }
    // Only the last part of the path is compared: for C:\a\b that is b. A path that ends in a
    // separator has an empty last part, so folder comes without one.
    const std::string name = Narrow(folder.filename().wstring());
    return WaitUntil([&] { return TextOf(GetDlgItem(m_dialog, kFolderCombo)) == name; });
}

void FileDialogView::Cancel() const {
    Click(GetDlgItem(m_dialog, IDCANCEL));
}
