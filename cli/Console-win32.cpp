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

bool IsPipe(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

bool PipeHoldsUnread(std::FILE*) {
    // PeekNamedPipe wants the reading end; the writer cannot tell.
    return false;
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

int CharacterColumns(char32_t character) {
    if (character > 0xFFFF) {
        // Outside the basic plane: the wide ideographs of planes 2 and 3 and
        // the emoji take two columns; the system's types cover one UTF-16 unit.
        return (character >= 0x1F300 && character <= 0x1FAFF) ||
                       (character >= 0x20000 && character <= 0x3FFFD)
                   ? 2
                   : 1;
    }
    const wchar_t unit = static_cast<wchar_t>(character);
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE3, &unit, 1, &type)) {
        return 1;
    }
    if ((type & C3_NONSPACING) != 0) {
        return 0;
    }
    return (type & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA | C3_KATAKANA)) != 0 &&
                   (type & C3_HALFWIDTH) == 0
               ? 2
               : 1;
}
