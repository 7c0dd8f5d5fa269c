#pragma once

#include <string>

// A program that the build puts beside every test program.
std::wstring ProgramBesideTests(const std::wstring& name);

// Korvex.exe, beside the test programs.
inline std::wstring KorvexPath() {
    return ProgramBesideTests(L"Korvex.exe");
}
