#pragma once

#include "Exception.h"

#include <string>

// A file-system error, with its cause and the name of the file it concerns:
// the movie's path as given, or an output file's full path.
class CFileException : public CException {
  public:
    enum Cause {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        notRegularFile, // a device, a pipe or a socket where a file was asked for
    };

    CFileException() = default;
    CFileException(Cause cause, std::string fileName);

    // The message for the cause with %1 replaced by the file's name.
    std::string GetErrorMessage() const override;

    Cause m_cause = none;
    std::string m_strFileName;
};

// The message template of a cause, with %1 where the file's name goes.
const char* FileErrorTemplate(CFileException::Cause cause);
