/*
 * Builds a full path by cutting the running test executable's own path after its last separator
 * and appending the name.
 */
#include "KorvexPath.h"

#include <windows.h>

#include <vector>

std::wstring ProgramBesideTests(const std::wstring& name) {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + name;
}
