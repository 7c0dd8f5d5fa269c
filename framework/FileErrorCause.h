#pragma once

#include "FileException.h"

#include <string>

// The cause that a system's error code stands for when it concerns the file or
// folder at path: errno on POSIX, GetLastError() on Windows. Defined beside
// the file class of each system, so that every file-system error of the
// program is told the same way.
CFileException::Cause FileErrorCause(unsigned long code, const std::string& path);

// Fills *error, when given, with the cause of code for path; does nothing
// when error is null (a caller that needs no reason pays for none).
void ReportFileError(CFileException* error, unsigned long code, const std::string& path);
