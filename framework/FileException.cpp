/*
 * Pairs a cause with an English sentence and sets the file's name into it. FileErrorTemplate picks
 * the sentence; GetErrorMessage fills it in and is what CException::what() and
 * CurrentFailureMessage end up calling.
 */
#include "FileException.h"

#include <utility>

CFileException::CFileException(Cause cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {}

const char* FileErrorTemplate(CFileException::Cause cause) {
    // There is no default case, so compilers that check enum switches can point out a new cause
    // without a text. The return after the switch serves a value outside the enumerators.
    switch (cause) {
    case CFileException::none:
        return "No error occurred.";
    case CFileException::generic:
        return "An unknown error occurred while accessing %1.";
    case CFileException::fileNotFound:
        return "%1 was not found.";
    case CFileException::badPath:
        return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles:
        return "%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied:
        return "Access to %1 was denied.";
    case CFileException::invalidFile:
        return "An invalid file handle was associated with %1.";
    case CFileException::removeCurrentDir:
        return "%1 could not be removed because it is the current directory.";
    case CFileException::directoryFull:
        return "%1 could not be created because the directory is full.";
    case CFileException::badSeek:
        return "Seek failed on %1";
    case CFileException::hardIO:
        return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation:
        return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation:
        return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull:
        return "Disk full while accessing %1.";
    case CFileException::endOfFile:
        return "An attempt was made to access %1 past its end.";
    case CFileException::notRegularFile:
        return "%1 is not a regular file.";
    }
    return "An unknown error occurred while accessing %1.";
}

std::string CFileException::GetErrorMessage() const {
    std::string text = FileErrorTemplate(m_cause);
    const auto at = text.find("%1");
    // The text for none has no %1 and is returned as it stands, without the name.
    if (at != std::string::npos) {
        // The 2 is the length of "%1". The result is not searched again, so a name holding those
        // characters survives: "a%1.mov" with fileNotFound gives "a%1.mov was not found."
        text.replace(at, 2, m_strFileName);
    }
    return text;
}
