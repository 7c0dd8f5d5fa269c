#pragma once

#include <string>

// A program that the build puts beside every test program, by file name.
std::wstring ProgramPath(const std::wstring& fileName);

// Korvex.exe, beside every test program.
std::wstring KorvexPath();
