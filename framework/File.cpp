#include "File.h"

#include "FileErrorCause.h"

#include <utility>

// The parts of the file class that need no system call; the rest is in
// File-posix.cpp and File-win32.cpp.

CFile::CFile(const std::string& path, unsigned flags) {
    CFileException error;
    if (!Open(path, flags, &error)) {
        throw error;
    }
}

CFile::~CFile() {
    Abort();
}

CFile::CFile(CFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kInvalidHandle)), m_path(std::move(other.m_path)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Abort();
        m_handle = std::exchange(other.m_handle, kInvalidHandle);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void ReportFileError(CFileException* error, unsigned long code, const std::string& path) {
    if (error != nullptr) {
        *error = CFileException(FileErrorCause(code, path), path);
    }
}
