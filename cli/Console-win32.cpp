#include "cli/Console.h"

#include "framework/WideText.h"

#include <io.h>
#include <new>
#include <windows.h>

#include <shellapi.h>

namespace {

// The console behind stream, or nothing when stream goes to a file or pipe.
HANDLE ConsoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        throw std::bad_alloc(); // its only failure is exhausted memory
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

CommandLineStyle SystemCommandLineStyle() {
    return CommandLineStyle::Windows;
}

bool IsTerminal(std::FILE* stream) {
    // Not _isatty: it also says yes for NUL and other character devices.
    return ConsoleOf(stream) != nullptr;
}

int TerminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = ConsoleOf(stream);
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info)) {
        return 80;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string WriteText(std::FILE* stream, const std::string& text) {
    const HANDLE console = ConsoleOf(stream);
    if (console == nullptr) {
        return WriteBytes(stream, text);
    }
    std::fflush(stream);
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
        written != wide.size()) {
        return "the console took no text";
    }
    return {};
}
