/*
 * Has GetFullPathNameW complete the path, asking first for the size.
 */
#include "FullPath.h"

#include "WideText.h"

#include <windows.h>

std::string FullPath(const std::string& path) {
    const std::wstring wide = Widen(path.empty() ? std::string(".") : path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // Success returns the length without the terminating null, so size or more means it did not
    // fit.
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return Narrow(full);
}
