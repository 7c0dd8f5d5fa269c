/*
 * Converts between UTF-8 and UTF-16 in two calls each, one that measures and one that fills, and
 * builds a path's wide form from the current folder, read anew on each call.
 */
#include "WideText.h"

#include "PathParts.h"

#include <windows.h>

std::wstring Widen(const std::string& text) {
    // The system call fails on a length of 0, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

namespace {

// Empty when it cannot be read; a relative path then stays as given.
std::string CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) {
            return {};
        }
        // When the folder fits, the count leaves out the terminator and so stays below the
        // buffer's size; a folder of 300 units reports 301 against 260, and the loop tries again.
        if (length < folder.size()) {
            folder.resize(length);
            return Narrow(folder);
        }
        folder.resize(length); // the size asked for, its terminator included
    }
}

} // namespace

std::wstring WidePath(const std::string& path) {
    return Widen(VerbatimPath(path, CurrentFolder()));
}
