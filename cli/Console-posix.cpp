#include "cli/Console.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

CommandLineStyle SystemCommandLineStyle() {
    return CommandLineStyle::Posix;
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

bool IsPipe(std::FILE* stream) {
    struct stat status {};
    return ::fstat(::fileno(stream), &status) == 0 && S_ISFIFO(status.st_mode);
}

bool PipeHoldsUnread(std::FILE* stream) {
    // FIONREAD counts the pipe's bytes from either end; on a file it would
    // count those behind the position instead.
    int unread = 0;
    return IsPipe(stream) && ::ioctl(::fileno(stream), FIONREAD, &unread) == 0 && unread > 0;
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return 80;
    }
    return size.ws_col;
}

std::string WriteText(std::FILE* stream, const std::string& text) {
    return WriteBytes(stream, text);
}

int CharacterColumns(char32_t character) {
    // The widths of Unicode, whatever locale the user runs under: the names
    // are UTF-8 in any case.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) {
        return 1;
    }
    const locale_t previous = ::uselocale(utf8);
    const int columns = ::wcwidth(static_cast<wchar_t>(character));
    ::uselocale(previous);
    return columns < 0 ? 1 : columns;
}
