/*
 * Keeps the application object and runs the program from start to exit. The CWinApp constructor
 * records the object in theApplication, where AfxGetApp finds it, so it must exist before
 * AfxWinMain is called. AfxWinMain then goes through InitApplication, InitInstance, the message
 * loop and ExitInstance.
 */
#include "WinApp.h"

#include "ExceptionBoundary.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"

#include <vector>

namespace {

CWinApp* theApplication = nullptr;

std::string ExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer size means the path was cut, so the buffer doubles (260,
        // 520, 1040) until the path and its terminator fit.
        if (length < buffer.size()) {
            return Narrow(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

CWinApp::CWinApp(const char* appName) : m_appName(appName != nullptr ? appName : "") {
    theApplication = this;
}

CWinApp::~CWinApp() {
    if (theApplication == this) {
        theApplication = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    MSG msg{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int CWinApp::ExitInstance() {
    return 0;
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
}

void CWinApp::OnHelp() {}

void CWinApp::InitApplication(HINSTANCE instance) {
    m_hInstance = instance;
    if (m_appName.empty()) {
        m_appName = ApplicationName(ExecutablePath());
    }
}

CWinApp* AfxGetApp() {
    return theApplication;
}

HINSTANCE AfxGetResourceHandle() {
    return GetModuleHandleW(nullptr);
}

void AfxEnableControlContainer() {}

std::string ApplicationName(const std::string& executablePath) {
    const std::string name = NamePart(executablePath);
    const std::string base = BaseName(name);
    return base.empty() ? name : base;
}

int AfxWinMain(HINSTANCE instance) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    int exitCode = 0;
    CallGuarded([&] {
        app->InitApplication(instance);
        if (app->InitInstance()) {
            app->Run();
        }
    });
    // Guarded separately from the run above, and reached as well when InitInstance returned FALSE.
    // The exit code stays 0 unless ExitInstance returns one.
    CallGuarded([&] { exitCode = app->ExitInstance(); });
    return exitCode;
}
