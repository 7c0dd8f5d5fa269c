#pragma once

#include <string>

// Korvex.exe, which the build puts beside every test program.
std::wstring KorvexPath();
