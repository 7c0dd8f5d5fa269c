#pragma once

#include "TempFolder.h"

#include <string>

// A folder inside in whose full path is longer than length characters, made
// part by part through the verbatim form, which Windows needs for a folder
// beyond 248 characters. Its path in the plain form ("C:\..."), UTF-8.
// Throws when a part cannot be made. Windows only (DeepFolder-win32.cpp).
std::string MakeDeepFolder(const TempFolder& in, std::size_t length);
