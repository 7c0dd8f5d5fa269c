#pragma once

#include "KorvexPath.h"
#include "UserActions.h"
#include "res/resource.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

// The start button of Korvex's main dialog; res/resource.h numbers the
// other controls (IDC_PROGRESS, IDC_STATUS, IDC_GET_PICTURES, IDC_GET_SOUND).
constexpr int kStartButton = IDOK;

// A message box as the user reads it.
struct BoxView {
    std::string Caption;
    std::string Text;
    std::vector<std::string> Buttons;
    HWND IconControl = nullptr; // null when the box shows no icon
    HWND Owner = nullptr;
};
BoxView ReadBox(HWND box);

// Korvex.exe, started with CreateProcessW and seen from outside. Ended by force
// when the object goes while it still runs, so that a failed test leaves no
// process behind.
class RunningKorvex {
  public:
    // Starts it with currentFolder as its current folder and waits for its
    // main dialog; Dialog() is null when none came.
    explicit RunningKorvex(const std::filesystem::path& currentFolder);
    ~RunningKorvex();
    RunningKorvex(const RunningKorvex&) = delete;
    RunningKorvex& operator=(const RunningKorvex&) = delete;

    HWND Dialog() const { return m_dialog; }
    HWND Control(int id) const { return GetDlgItem(m_dialog, id); }

    // The main dialog's state, read from its controls.
    std::string Status() const;
    int Progress() const;
    bool Ticked(int checkBox) const;
    bool StartEnabled() const;
    // Id of the control with the keyboard focus; 0 when no control of the
    // main dialog has it.
    int FocusedId() const;
    HWND Focused() const;

    // Visible top-level windows of the program other than its main dialog:
    // the file dialog, boxes, the About box.
    std::vector<HWND> OtherWindows() const;
    // The first window of the program but its main dialog with that caption
    // (a box, the About box); null when none appears before the deadline.
    HWND WaitForWindow(const std::string& caption) const;
    // The open-file dialog: the other window with a file-name field.
    HWND WaitForFileDialog() const;

    // Returns once the program takes messages again: in a modal loop, or in
    // the pass of a run that handles one. False when it does not in time.
    bool Settle() const;

    // Waits until the program has ended and gives its exit code, or
    // STILL_ACTIVE when it still runs at the deadline.
    DWORD WaitForExit() const;

  private:
    HANDLE m_job = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
    HWND m_dialog = nullptr;
};

// The open-file dialog's file-name field and its buttons, used as a person
// would: type into the field, then press Open or Cancel.
class FileDialogView {
  public:
    explicit FileDialogView(HWND dialog) : m_dialog(dialog) {}

    HWND NameField() const;
    // Empties the field, types text into it, waits until it shows that text
    // and presses Open. False when the field never showed it.
    bool Enter(const std::wstring& text) const;
    // The same with text put into the field at once, as a paste does, or a
    // selection of many files in the dialog's list.
    bool Paste(const std::wstring& text) const;
    // Enters a folder's path and waits until the dialog shows its content.
    bool GoTo(const std::filesystem::path& folder) const;
    void Cancel() const;

  private:
    bool Open(HWND field, const std::wstring& text) const;

    HWND m_dialog;
};
