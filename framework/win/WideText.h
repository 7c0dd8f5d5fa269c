#pragma once

#include <string>

// Conversions at the edge of the wide Win32 API; the rest of the program
// speaks UTF-8. Invalid sequences become U+FFFD rather than failing.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
