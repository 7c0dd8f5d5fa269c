#pragma once

#include "CmdTarget.h"

#include <windows.h>

#include <string>

class CWnd;

// The framework's Help command.
inline constexpr UINT ID_HELP = 0xE146;

// The application object. Exactly one exists, a global of a derived class;
// the framework's entry point runs its InitInstance and, when that returns
// TRUE, its message loop.
class CWinApp : public CCmdTarget {
  public:
    // appName: the name shown as the caption of message boxes; when null the
    // start-up takes the executable's file name without its extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program at once, without a message loop.
    virtual BOOL InitInstance();
    // The message loop; returns the exit code that WM_QUIT carries.
    virtual int Run();
    // Returns the process's exit code.
    virtual int ExitInstance();

    // Records where profile settings would be kept; nothing is written.
    void SetRegistryKey(const char* key);
    // An icon of the program's resources at the system's standard icon size;
    // null when there is none. Shared: never destroyed.
    HICON LoadIcon(UINT id) const;
    // The framework's Help command: there is no help file, so nothing is shown.
    void OnHelp();

    const std::string& GetAppName() const { return m_appName; }
    const std::string& GetRegistryKey() const { return m_registryKey; }

    // Called by the entry point before InitInstance.
    void InitApplication(HINSTANCE instance);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

  private:
    std::string m_appName;
    std::string m_registryKey;
};

// The one application object; null before it is constructed.
CWinApp* AfxGetApp();
// The module whose resources the program uses: the executable.
HINSTANCE AfxGetResourceHandle();
// Support for ActiveX controls in dialogs; no dialog of ours holds one.
void AfxEnableControlContainer();

// The application's name for an executable path: its file name without folder
// and without the last extension.
std::string ApplicationName(const std::string& executablePath);

// The framework's entry point, called by wWinMain.
int AfxWinMain(HINSTANCE instance);
