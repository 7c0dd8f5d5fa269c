#pragma once

#include <string>

// Conversions at the edge of the wide Win32 API, for every Windows part of the
// program (the file layer, the folder watch, the dialog layer, the console);
// the rest of the program speaks UTF-8. Invalid sequences become U+FFFD rather
// than failing. Windows only (WideText-win32.cpp).
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// path widened for the file functions, at any length: VerbatimPath's form
// against the process's current folder (framework/PathParts.h).
std::wstring WidePath(const std::string& path);
